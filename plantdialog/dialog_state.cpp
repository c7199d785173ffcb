// The plant dialog's working copy, shared by the frame and its pages.
#include "plantdialog/dialog_state.h"

namespace vg {

PlantDialogState dialogState;

}  // namespace vg
