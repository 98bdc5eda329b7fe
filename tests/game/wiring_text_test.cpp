// Every wiring text a scene records reads as a scene editor would show it, `Class.Operation(args)`, and
// names something the scene holds: tools and tests find buttons by these texts.
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/ui.h"
#include "game/frontend/escape_key.h"
#include "tools/lab_session.h"

namespace {

struct Wiring {
    std::string where; // object path and which field
    std::string call;
};

// The class a component is, without its namespace, as a scene editor names it.
std::string class_of(const engine::Component& c) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(typeid(c).name(), nullptr, nullptr, &status), std::free);
    std::string n = status == 0 && d ? d.get() : typeid(c).name();
    auto colon = n.rfind("::");
    return colon == std::string::npos ? n : n.substr(colon + 2);
}

std::string path_of(const engine::GameObject& o) {
    std::string p = o.name;
    for (auto* t = o.transform().parent(); t; t = t->parent()) p = t->game_object().name + "/" + p;
    return p;
}

// Every recorded wiring of the loaded scenes, and every class and object name they hold.
void collect(engine::Engine& e, std::vector<Wiring>& wirings, std::set<std::string>& names) {
    for (engine::Scene* s : e.scenes().loaded_scenes())
        for (auto& o : s->objects()) {
            names.insert(o->name);
            for (auto& c : o->components()) {
                names.insert(class_of(*c));
                const std::string at = std::to_string(s->build_index()) + " " + s->name() + ":" + path_of(*o);
                if (auto* b = dynamic_cast<engine::Button*>(c.get()))
                    for (auto& l : b->listeners) wirings.push_back({at + " click", l.call});
                if (auto* m = dynamic_cast<engine::ModalPanel*>(c.get()); m && !m->close_call.empty())
                    wirings.push_back({at + " close", m->close_call});
                if (auto* k = dynamic_cast<game::EscapeKey*>(c.get())) wirings.push_back({at + " escape", k->call});
            }
        }
}

} // namespace

TEST(WiringText, EveryRecordedCallReadsAsClassOperationAndNamesAClassOfTheGame) {
    // A call may name a class of another scene (a static of the shop, the menu's kept rewarded video).
    std::vector<Wiring> wirings;
    std::set<std::string> names;
    for (int index = 0; index < 8; ++index) {
        lab::SessionOptions o;
        o.scene = index;
        o.seed = 5;
        lab::Session session(o);
        collect(session.engine(), wirings, names);
    }
    EXPECT_GT(wirings.size(), 200u);
    const std::regex shape(R"(([A-Za-z_][A-Za-z0-9_]*)\.([A-Za-z_][A-Za-z0-9_]*)\((.*)\))");
    for (auto& w : wirings) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(w.call, m, shape)) << w.where << ": " << w.call;
        EXPECT_TRUE(names.count(m[1].str())) << w.where << ": " << w.call;
    }
}
