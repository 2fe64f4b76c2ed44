// The files of --vtu, --svg and --html: the placed model for VTK, its picture and its page.
#pragma once

#include <vector>

#include "model.h"
#include "scene.h"
#include "view.h"

namespace tmomview {

// Writes the files the options ask for; false (after a line on standard error for
// each) when one cannot be written.  `scene`, when given, is the scene of the
// model with these findings, built before.
bool write_views(const Options& options, const model::Model& model, const std::vector<model::Finding>& findings,
                 const model::Scene* scene = nullptr);

}  // namespace tmomview
