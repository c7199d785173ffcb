// String ids of the control panel's plant list (Verdigrove.exe).
#pragma once

#define IDS_CONFIRM_DELETE 107
#define IDS_PLANTS_NOT_REMEMBERED 130
#define IDS_PLANTS_CANNOT_RUN 131
#define IDS_PLANT_FILE_REFUSED 132
