// The UI audit: every visible text with its size and contrast, and the widgets of different panels that overlap.
#pragma once

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "render/scene_view.h"
#include "tools/lab_args.h"

namespace lab {

// WCAG relative luminance of an sRGB colour, and the contrast ratio of two colours (1 to 21).
float relative_luminance(engine::Vec3 rgb);
float contrast_ratio(engine::Vec3 a, engine::Vec3 b);
// The ratio a text needs: 3 for text of 24 px and more, 4.5 below.
float required_contrast(float px);

// Audits what the screen shows now, as the renderer would draw it:
//   {"texts": [{"name", "text", "px", "contrast"}], "overlaps": [{"a", "b"}]}
// Only what lies above the scrim of the topmost blocking panel counts as visible. A text's contrast is the
// worst over points across its ink, against the colours composited beneath it; a text with only the 3D
// scene under it is measured against the scene's clear colour and each model's colour, since the UI cannot
// know which of them shows there. Overlaps are between visible widgets that belong to different panels,
// where neither rectangle contains the other. "small_targets" lists the visible buttons a finger cannot be sure
// to hit: under kMinTargetCss CSS px either way, `px_per_css` screen pixels making one CSS px.
nlohmann::json ui_audit(const render::SceneView& view, float px_per_css = 1.0f);
inline constexpr float kMinTargetCss = 44.0f;

// `snackstack-lab ui-audit`: runs a drive script from stdin, then prints the audit as one JSON line; exit status 1
// when a control is under the target size.
int cmd_ui_audit(Args& args);

} // namespace lab
