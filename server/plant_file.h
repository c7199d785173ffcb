// Loading and saving the plant file. Load codes: 1 missing or cannot be
// opened in 20 attempts, 2 bad header or tables, 3 no memory for the header,
// 4 header read failed, 5 no memory for the elements, 6 element records
// read failed or invalid. Save codes: 1 cannot be opened for writing,
// 2 a write failed.
#pragma once

#include <string>
#include <vector>

#include "simulation/plant.h"

namespace vg {

class PlantFileReader;

// Loads and validates the plant at path into plant; elementCapacity is set to
// elementCount. On failure plant is left empty and reason (if given) says why.
int LoadPlantFile(const char* path, Plant& plant, std::string* reason = nullptr);

// Writes the header block and elementCount records, replacing the file
// without ever leaving a partial one. The caller has stored the placement.
int SavePlantFile(const char* path, const Plant& plant);

// The loader's steps after the file is open: reads, allocates and validates.
// Same codes as LoadPlantFile apart from 1.
int ReadPlant(PlantFileReader& file, Plant& plant, std::string* reason = nullptr);

// The bytes a save writes: the header block, then elementCount records.
std::vector<uint8_t> PlantFileBytes(const Plant& plant);

// Checks a plant already in memory (header and elements as on disk).
// Returns 0, 2 for the header and tables, or 6 for the element records.
int ValidatePlant(const Plant& plant, std::string* reason = nullptr);

}  // namespace vg
