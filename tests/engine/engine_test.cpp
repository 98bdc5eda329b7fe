// Engine core: lifecycle order, references, deferred destruction, routines, transforms, rays, cameras, loads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "platform/headless/headless_app.h"

using namespace engine;
using platform::HeadlessApp;

namespace {

// Components have no way to reach the fixture, so they log through this pointer. It is valid from
// SetUp to TearDown; each app is a local of its test body and is gone before it is cleared.
std::vector<std::string>* g_calls = nullptr;

struct Probe : ComponentT<Probe> {
    std::string id;
    explicit Probe(std::string i = "") : id(std::move(i)) {}
    void awake() override { g_calls->push_back(id + ".awake"); }
    void on_enable() override { g_calls->push_back(id + ".enable"); }
    void on_disable() override { g_calls->push_back(id + ".disable"); }
    void start() override { g_calls->push_back(id + ".start"); }
    void update() override { g_calls->push_back(id + ".update"); }
    void on_destroy() override { g_calls->push_back(id + ".destroy"); }
};

// Creates another probe in its start: that one must start in the same pass.
struct Spawner : ComponentT<Spawner> {
    void start() override {
        g_calls->push_back("spawner.start");
        // The scene gains an object while the start pass is still going through it, so that pass
        // has to cope with growth.
        game_object().scene().create("spawned").add_component<Probe>("late");
    }
};

struct Fixture : ::testing::Test {
    std::vector<std::string> calls;
    void SetUp() override { g_calls = &calls; }
    void TearDown() override { g_calls = nullptr; }
    // The scene under test is at index 1. Index 0 stays empty, so a test can begin in another
    // scene or leave its own.
    static BuildTable table(SceneBuilder b) {
        BuildTable t;
        t.add(0, "Empty", [](Scene&) {});
        t.add(1, "Test", std::move(b));
        return t;
    }
};

} // namespace

TEST_F(Fixture, LifecycleRunsWakeEnableStartUpdateInOrder) {
    HeadlessApp app(table([](Scene& s) {
        s.create("a").add_component<Probe>("a");
        auto& b = s.create("b");
        b.add_component<Probe>("b");
        // The probe was added while b was still active, yet it must not wake: objects are woken
        // after the builder has returned, when b is already inactive.
        b.set_active(false);
        s.create("c").add_component<Spawner>();
    }));
    app.engine().scenes().load_now(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a.awake", "a.enable"})) << "inactive objects do not wake";
    calls.clear();
    app.frame();
    // Every start comes before any update. The late probe wakes as it is added, inside the
    // spawner's start, and still gets its own start and first update in this frame.
    EXPECT_EQ(calls, (std::vector<std::string>{"a.start", "spawner.start", "late.awake", "late.enable", "late.start",
                                               "a.update", "late.update"}));
    calls.clear();
    GameObject* b = nullptr;
    for (auto& o : app.engine().scenes().active_scene()->objects())
        if (o->name == "b") b = o.get();
    b->set_active(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"b.awake", "b.enable"})) << "activation wakes at once";
    // Going off and on again repeats the enable call but not the awake, which happens once in a
    // component's life.
    b->set_active(false);
    b->set_active(true);
    EXPECT_EQ(calls.back(), "b.enable");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "b.awake"), 1);
}

TEST_F(Fixture, DestructionIsDeferredToTheEndOfTheFrameAndRefsReadNone) {
    HeadlessApp app(table([](Scene& s) {
        auto& parent = s.create("parent");
        parent.add_component<Probe>("p");
        s.create("child", &parent).add_component<Probe>("c");
    }));
    app.engine().scenes().load_now(1);
    app.frame();
    GameObject* parent = app.engine().find("parent");
    ASSERT_NE(parent, nullptr);
    // One reference each to the object, its child and a component, since all three have to read as
    // none once the parent is gone.
    Ref<GameObject> rp(parent), rc(parent->child(0));
    Ref<Transform> rt(parent->transform());
    destroy(*parent);
    EXPECT_TRUE(rp) << "still usable until the end of the frame";
    EXPECT_EQ(parent->transform().child_count(), 1);
    calls.clear();
    // The raw pointer to the parent dangles after this frame; from here on only the references may
    // be asked.
    app.frame();
    EXPECT_FALSE(rp);
    EXPECT_FALSE(rc);
    EXPECT_FALSE(rt);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "c.destroy"), calls.end());
    EXPECT_EQ(app.engine().find("child"), nullptr);
}

TEST_F(Fixture, SceneLoadReportsProgressThenSwitchesAndKeepsPersistentObjects) {
    HeadlessApp app(table([](Scene& s) { s.create("level-object"); }));
    app.engine().scenes().load_now(0);
    auto& keep = app.engine().scenes().active_scene()->create("kept");
    app.engine().scenes().keep_across_loads(keep);
    Ref<GameObject> kept(keep);
    EXPECT_EQ(app.engine().scenes().load_async(42), nullptr) << "an index naming no scene is refused";
    auto load = app.engine().scenes().load_async(1);
    ASSERT_TRUE(load);
    std::vector<float> progress{load->progress()};
    // Ends only when the load reports done, so a load that got stuck would hang the test here.
    while (!load->is_done()) {
        app.frame();
        progress.push_back(load->progress());
    }
    EXPECT_FLOAT_EQ(progress.front(), 0.0f);
    // Leaves out the last entry, the one read after the load was done. Until then progress stays
    // at or below 0.9.
    for (std::size_t i = 0; i + 1 < progress.size(); ++i) EXPECT_LE(progress[i], 0.9f);
    EXPECT_EQ(app.engine().scenes().active_scene()->build_index(), 1);
    EXPECT_TRUE(kept);
    EXPECT_NE(app.engine().find("level-object"), nullptr);
}

namespace {
struct Waiter : ComponentT<Waiter> {
    std::vector<std::string> log;
    bool flag = false;
    Routine scaled() {
        log.push_back("begin");
        co_await wait_seconds(0.1);
        // The frame number in the entry pins the exact frame of resuming, not just the order.
        log.push_back("scaled@" + std::to_string(time().frame));
    }
    Routine real() {
        co_await wait_seconds_realtime(0.1);
        log.push_back("real@" + std::to_string(time().frame));
    }
    Routine until() {
        co_await wait_until([this] { return flag; });
        log.push_back("until");
        // Puts the second entry one frame after the flag was seen.
        co_await next_frame();
        log.push_back("next@" + std::to_string(time().frame));
    }
    Routine inner() {
        co_await wait_seconds(0.05);
        log.push_back("inner");
    }
    Routine outer() {
        // The outer routine goes on once the inner one has run to its end, so "inner" is logged
        // first.
        co_await inner();
        log.push_back("outer");
    }
    void mark() { log.push_back("invoked@" + std::to_string(time().frame)); }
};
} // namespace

TEST_F(Fixture, RoutinesWaitInScaledOrRealTimeAndStopWithTheirObject) {
    HeadlessApp app(table([](Scene& s) { s.create("w").add_component<Waiter>(); }));
    app.engine().scenes().load_now(1);
    app.frame(); // frame 1
    auto* w = app.engine().find("w")->get_component<Waiter>();
    w->start_routine(w->scaled());
    EXPECT_EQ(w->log, std::vector<std::string>{"begin"}) << "runs at once up to its first wait";
    w->start_routine(w->real());
    w->invoke(&Waiter::mark, 0.1);
    app.frames(6); // 6 x 1/60 = 0.1 s: both finish in frame 7
    // Started in frame 1, six frames on is 7. Entries that fall due in the same frame appear in
    // the order they were started.
    EXPECT_EQ(w->log, (std::vector<std::string>{"begin", "scaled@7", "real@7", "invoked@7"}));

    w->log.clear();
    time().time_scale = 0.0f;
    w->start_routine(w->scaled());
    w->start_routine(w->real());
    app.frames(12);
    // The scale went to 0 in frame 7, so the real wait ends in 13. The frames run on to 19, and
    // the scaled wait then needs six more, which gives 25.
    EXPECT_EQ(w->log, (std::vector<std::string>{"begin", "real@13"})) << "scaled waits stand still at scale 0";
    time().time_scale = 1.0f;
    app.frames(6);
    EXPECT_EQ(w->log.back(), "scaled@25");

    w->log.clear();
    w->start_routine(w->until());
    w->start_routine(w->outer());
    app.frames(2);
    w->flag = true;
    app.frames(4);
    // From frame 25, two frames pass before the flag is set. Frame 28 sees the flag and is also
    // the third frame of the inner 0.05 s wait; the next-frame wait then ends in 29.
    EXPECT_EQ(w->log, (std::vector<std::string>{"until", "inner", "outer", "next@29"}));

    w->log.clear();
    w->start_routine(w->scaled());
    w->game_object().set_active(false);
    // Switching the object back on must not revive the routine. Ten frames are more than the six
    // it would have needed.
    w->game_object().set_active(true);
    app.frames(10);
    EXPECT_EQ(w->log, std::vector<std::string>{"begin"}) << "deactivation stops the routine";
}

TEST_F(Fixture, TransformsKeepOrDropTheWorldPoseWhenReparented) {
    HeadlessApp app(table([](Scene&) {}));
    app.engine().scenes().load_now(1);
    Scene& s = *app.engine().scenes().active_scene();
    auto& p = s.create("p");
    p.transform().local_position = {1, 2, 3};
    p.transform().set_local_euler_angles({0, 90, 0});
    p.transform().local_scale = Vec3(2.0f);
    auto& c = s.create("c");
    c.transform().local_position = {1, 0, 0};
    c.set_parent(&p, true);
    EXPECT_NEAR(glm::distance(c.transform().position(), Vec3(1, 0, 0)), 0.0f, 1e-5f);
    // The parent's scale of 2 has to be cancelled by a local scale of 0.5 for the world scale to
    // stay 1.
    EXPECT_NEAR(glm::length(c.transform().lossy_scale() - Vec3(1.0f)), 0.0f, 1e-5f);
    // With false the local values are kept as they are, so the world pose changes with the parent.
    c.set_parent(nullptr, false);
    c.set_parent(&p, false);
    // local (x=0.5 after the keep-world parenting) rotated 90 about y, scaled 2, offset
    Vec3 expect = p.transform().transform_point(c.transform().local_position);
    EXPECT_NEAR(glm::distance(c.transform().position(), expect), 0.0f, 1e-5f);
    EXPECT_EQ(p.transform().child(0), &c.transform());

    struct Case { Vec3 euler; };
    for (Case k : {Case{{0, 0, 180}}, Case{{30, 45, 60}}, Case{{350, 10, 200}}, Case{{0, 270, 0}}}) {
        Vec3 back = euler_from_quat(quat_from_euler(k.euler));
        // Orientations are compared, not angles, because different angle triples can describe the
        // same one. The absolute value accepts q and -q alike.
        Quat a = quat_from_euler(k.euler), b = quat_from_euler(back);
        EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f) << k.euler.x << "," << k.euler.y << "," << k.euler.z;
    }
    // These two quaternions are opposite in sign, so their plain dot product is about -1.
    EXPECT_NEAR(std::abs(glm::dot(quat_from_euler({0, 0, 180}), quat_from_euler({0, 0, -180}))), 1.0f, 1e-6f);
}

TEST_F(Fixture, RaycastFindsTheNearestEnabledColliderOfActiveObjectsWithinRange) {
    HeadlessApp app(table([](Scene& s) {
        for (int i = 0; i < 3; ++i) {
            auto& o = s.create("box" + std::to_string(i));
            // Centres at z = 5, 10 and 15. The hit at 4.5 is the near face of a box reaching 0.5
            // from its centre.
            o.transform().local_position = {0, 0, 5.0f + 5.0f * static_cast<float>(i)};
            o.add_component<BoxCollider>();
        }
    }));
    app.engine().scenes().load_now(1);
    Physics& ph = app.engine().physics();
    Ray ray{{0, 0, 0}, {0, 0, 1}};
    auto hit = ph.raycast(ray, 100);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->transform->game_object().name, "box0");
    EXPECT_NEAR(hit->distance, 4.5f, 1e-5f);
    // The first box is taken out by its collider and the second by its object; the ray has to pass
    // over both kinds.
    app.engine().find("box0")->get_component<BoxCollider>()->set_enabled(false);
    EXPECT_EQ(ph.raycast(ray, 100)->transform->game_object().name, "box1");
    app.engine().find("box1")->set_active(false);
    EXPECT_EQ(ph.raycast(ray, 100)->transform->game_object().name, "box2");
    // The one box left begins at z = 14.5. The ray after this starts at x = 3 and passes beside
    // it.
    EXPECT_FALSE(ph.raycast(ray, 10)) << "beyond the maximum distance";
    EXPECT_FALSE(ph.raycast(Ray{{3, 0, 0}, {0, 0, 1}}, 100));
}

TEST_F(Fixture, OrthographicCameraMapsScreenAndWorldBothWays) {
    HeadlessApp app(table([](Scene& s) {
        auto& cam = s.create("cam");
        cam.tag = "MainCamera";
        cam.transform().local_position = {0, 10, -6};
        cam.transform().set_local_euler_angles({60, 0, 0});
        // Half the height of the view in world units: 8 high, and 8 x 1080 / 1920 = 4.5 wide on
        // this screen.
        cam.add_component<Camera>().orthographic_size = 4;
    }));
    app.engine().scenes().load_now(1);
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    Vec3 left = cam->screen_to_world({0, 0, 10}), right = cam->screen_to_world({1080, 0, 10});
    EXPECT_NEAR(glm::distance(left, right), 2.0f * 4.0f * 1080.0f / 1920.0f, 1e-4f);
    Vec3 p{0.7f, 0.0f, 1.3f};
    Vec3 s = cam->world_to_screen(p);
    // The way back needs the z of s as well, which carries the depth; the ray below gets x and y
    // alone.
    EXPECT_NEAR(glm::distance(cam->screen_to_world(s), p), 0.0f, 1e-4f);
    Ray r = cam->screen_point_to_ray({s.x, s.y});
    // The distance along the ray to the point nearest p, which takes a direction of length 1. If
    // the ray is right, that point is p itself.
    float t = glm::dot(p - r.origin, r.direction);
    EXPECT_NEAR(glm::distance(r.point_at(t), p), 0.0f, 1e-4f);
}

namespace {
// Moves its object to the persistent scene as it wakes, as process-wide services do.
struct KeepSelf : ComponentT<KeepSelf> {
    void awake() override {
        g_calls->push_back("keep.awake");
        // Takes the object out of the scene's list while the load is still waking the objects in
        // it.
        Engine::current().scenes().keep_across_loads(game_object());
    }
};
} // namespace

TEST_F(Fixture, AnObjectThatLeavesForThePersistentSceneAsItWakesDoesNotStopTheNextOneWaking) {
    HeadlessApp app(table([](Scene& s) {
        // Has to come first. When it leaves, the next object can move into its place, and a walk
        // by index would then skip that one.
        s.create("kept").add_component<KeepSelf>();
        s.create("next").add_component<Probe>("next");
    }));
    app.engine().scenes().load_now(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"keep.awake", "next.awake", "next.enable"}));
    // Loading the empty scene drops scene 1, so whatever is still found afterwards had really
    // moved out of it.
    app.engine().scenes().load_now(0);
    EXPECT_NE(app.engine().find("kept"), nullptr) << "kept across the load";
}
