// Audio: PCM clips, sources and the software mixer.
#pragma once

namespace engine {

class AudioMixer {};

} // namespace engine
