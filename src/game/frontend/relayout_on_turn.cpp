// The turn: what was open is noted, the scene is built anew, and the new one opens the same panels again.
#include "game/frontend/relayout_on_turn.h"

#include "engine/audio.h"
#include "engine/ui.h"
#include "engine/ui_scale.h"
#include "game/frontend/board_code_entry.h"
#include "game/frontend/script_level_selection.h"
#include "game/frontend/script_menu.h"
#include "game/state/look.h"

namespace game {

void Relayout_On_Turn::start() {
    wide_ = engine::ui_wide(engine::Engine::current().screen_size());
    dark_ = look::dark();
}

void Relayout_On_Turn::update() {
    auto& e = engine::Engine::current();
    // The first frame of a screen built for a turn: after every component's start, before the player sees it.
    if (!taken_up_) {
        taken_up_ = true;
        take_up();
    }
    const bool wide = engine::ui_wide(e.screen_size());
    // The look changed (Settings, or the system's night look): the screen is built again in the new look, too.
    const bool dark = look::dark();
    if ((wide == wide_ && dark == dark_) || e.scenes().load_pending()) return;
    wide_ = wide;
    dark_ = dark;
    const engine::Scene* here = e.scenes().active_scene();
    if (!here || here->build_index() < 0) return;
    Turn_Carry c;
    c.scene = here->build_index();
    for (const auto& o : here->objects())
        // Only panels the player can close: one without a close (a loading screen) is its screen's own to show.
        if (auto* m = o->get_component<engine::ModalPanel>(); m && m->enabled() && m->close && o->active_in_hierarchy())
            c.panels.push_back(o->name);
    for (Board_Code_Entry* entry : e.find_objects_of_type<Board_Code_Entry>())
        if (entry->Code_Panel && entry->Code_Panel->active_in_hierarchy()) c.typed = entry->Typed;
    for (Script_LevelSelection* levels : e.find_objects_of_type<Script_LevelSelection>()) c.tray = levels->index;
    for (Script_Menu* m : e.find_objects_of_type<Script_Menu>())
        if (m->BG_Music && m->BG_Music->is_playing()) c.music = m->BG_Music->time();
    carried_ = std::move(c);
    // At the top of the next frame, before anything of it runs or is drawn, as a fresh start would build it.
    e.post([index = here->build_index()] { engine::Engine::current().scenes().load_now(index); });
}

void Relayout_On_Turn::take_up() {
    auto& e = engine::Engine::current();
    Turn_Carry c = std::move(carried_);
    carried_ = Turn_Carry{};
    const engine::Scene* here = e.scenes().active_scene();
    if (!here || c.scene != here->build_index()) return;
    for (const std::string& name : c.panels)
        for (const auto& o : here->objects())
            if (o->name == name && o->get_component<engine::ModalPanel>()) o->set_active(true);
    if (c.typed)
        for (Board_Code_Entry* entry : e.find_objects_of_type<Board_Code_Entry>()) entry->Resume(*c.typed);
    if (c.tray)
        for (Script_LevelSelection* levels : e.find_objects_of_type<Script_LevelSelection>()) levels->Show_Tray(*c.tray);
    for (Script_Menu* m : e.find_objects_of_type<Script_Menu>()) {
        m->isExit = m->Exit && m->Exit->active_self();
        // The music the new screen started goes on from where the old one was.
        if (c.music && m->BG_Music && m->BG_Music->is_playing()) m->BG_Music->play(*c.music);
    }
}

} // namespace game
