// The game's application icon, painted procedurally: a stacked sandwich on a warm tile.
#pragma once

#include "engine/sprite.h"

namespace app {

engine::SpriteImage make_app_icon(int size);

} // namespace app
