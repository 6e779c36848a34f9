// Turntable: draws weapon models into a contact sheet with a small software rasteriser, to look at
// them without a GPU. Each model gets a side view from the right and a view from behind on the left,
// as the player sees a held gun.
#pragma once

#include "model_reader.h"

#include <string>
#include <vector>

namespace weapon_models {

struct TurntableEntry {
    std::string id;
    ReadModel model;
};

struct TurntableOptions {
    int cell_width = 480;  // pixels of one view
    int cell_height = 260; //
    int columns = 2;       // models per row of the sheet
    bool hands = false;    // overlay where the hands hold the model
};

// Writes the sheet as a PNG; false when the file cannot be written.
bool render_turntable(const std::vector<TurntableEntry>& entries, const TurntableOptions& options,
                      const std::string& png_path);

} // namespace weapon_models
