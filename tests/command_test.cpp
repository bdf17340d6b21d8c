// The command's walk over the scene and what it asks of the host.
#include "lists.h"
#include "plugin_under_test.h"
#include "random_scene.h"
#include "reference_walk.h"
#include "unreadable_page.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using stand_in::HostCall;
using stand_in::Scene;
using stand_in::SelectMode;

namespace stand_in {
void PrintTo(const HostCall& call, std::ostream* out)
{
    *out << call.function << "(";
    for (size_t i = 0; i < call.arguments.size(); ++i)
        *out << (i ? ", " : "") << '"' << call.arguments[i] << '"';
    *out << ")";
}
}  // namespace stand_in

namespace {

const std::vector<Vertex> flat_quad = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
const std::vector<Vertex> bent_quad = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}};

Surface* add(Scene& scene, Object* owner, bool planar)
{
    return scene.add_surface(owner, 0, planar ? flat_quad : bent_quad);
}

// R has r1 (bent) and r2 (flat) and the children A and B; A has a1 (bent)
// and the child A1 with a11 (bent); B has b1 (bent).
struct WorkedScene {
    Surface *r1, *r2, *a1, *a11, *b1;

    explicit WorkedScene(Scene& scene)
    {
        Object* root = scene.world();
        root->name = "R";
        r1 = add(scene, root, false);
        r2 = add(scene, root, true);
        Object* a = scene.add_object(root, "A");
        Object* b = scene.add_object(root, "B");
        a1 = add(scene, a, false);
        Object* a_child = scene.add_object(a, "A1");
        a11 = add(scene, a_child, false);
        b1 = add(scene, b, false);
    }
};

std::vector<HostCall> without_addresses(std::vector<HostCall> calls, std::string& found_head)
{
    for (HostCall& call : calls) {
        if (call.function == "list_add_item_head" || call.function == "list_free") {
            if (found_head.empty())
                found_head = call.arguments[0];
            EXPECT_EQ(call.arguments[0], found_head) << call.function << " was given another list head";
            call.arguments[0] = "&found";
        }
    }
    return calls;
}

TEST(SelectCommand, WalksPreOrderAndCallsTheHostInOrder)
{
    HostWithPlugin plugin;
    WorkedScene scene(plugin.host.scene);
    std::vector<HostCall> calls;
    plugin.host.call_log = &calls;

    plugin.select_non_planar();

    std::string found_head;
    const std::vector<HostCall> expected = {
        {"orrim_get_world", {}},
        {"orrim_object_get_surfacelist", {"R"}},
        {"surface_get_type", {"R:1"}},
        {"list_add_item_head", {"&found", "R:1"}},
        {"surface_get_type", {"R:2"}},
        {"object_get_kids", {"R"}},
        {"orrim_object_get_surfacelist", {"A"}},
        {"surface_get_type", {"A:1"}},
        {"list_add_item_head", {"&found", "A:1"}},
        {"object_get_kids", {"A"}},
        {"orrim_object_get_surfacelist", {"A1"}},
        {"surface_get_type", {"A1:1"}},
        {"list_add_item_head", {"&found", "A1:1"}},
        {"object_get_kids", {"A1"}},
        {"orrim_object_get_surfacelist", {"B"}},
        {"surface_get_type", {"B:1"}},
        {"list_add_item_head", {"&found", "B:1"}},
        {"object_get_kids", {"B"}},
        {"add_undoable_change_selection", {"select non-planar surfaces"}},
        {"clear_selection", {}},
        {"orrim_selection_select_by_surfaces", {"[B:1, A1:1, A:1, R:1]"}},
        {"list_count", {"[B:1, A1:1, A:1, R:1]"}},
        {"list_free", {"&found"}},
        {"display_message", {"non-planar surfaces detected: %d", "non-planar surfaces detected: 4"}},
        {"redraw_all", {}},
    };
    EXPECT_EQ(without_addresses(calls, found_head), expected);
    EXPECT_EQ(plugin.host.selection.surfaces,
              (std::vector<Surface*>{scene.b1, scene.a11, scene.a1, scene.r1}));
}

TEST(SelectCommand, ReplacesTheSelectionAsOneUndoableChange)
{
    HostWithPlugin plugin;
    WorkedScene scene(plugin.host.scene);
    plugin.host.selection.surfaces = {scene.r2};
    const long nodes_before = stand_in::live_list_nodes();

    plugin.select_non_planar();

    EXPECT_EQ(plugin.host.selection.surfaces,
              (std::vector<Surface*>{scene.b1, scene.a11, scene.a1, scene.r1}));
    ASSERT_EQ(plugin.host.undo_history.size(), 1u);
    EXPECT_EQ(plugin.host.undo_history[0].description, "select non-planar surfaces");
    EXPECT_EQ(plugin.host.undo_history[0].before.surfaces, std::vector<Surface*>{scene.r2});
    EXPECT_EQ(plugin.host.messages, std::vector<std::string>{"non-planar surfaces detected: 4"});
    EXPECT_EQ(plugin.host.redraw_count, 1);
    EXPECT_EQ(stand_in::live_list_nodes(), nodes_before);

    ASSERT_TRUE(stand_in::undo(plugin.host));
    EXPECT_EQ(plugin.host.selection.surfaces, std::vector<Surface*>{scene.r2});
}

struct NothingFoundCase {
    const char* name;
    std::function<void(Scene&)> build;
};

const NothingFoundCase nothing_found_cases[] = {
    {"empty_scene", [](Scene&) {}},
    {"objects_without_surfaces",
     [](Scene& scene) { scene.add_object(scene.add_object(scene.world(), "A"), "A1"); }},
    {"only_planar_surfaces",
     [](Scene& scene) {
         add(scene, scene.world(), true);
         add(scene, scene.add_object(scene.world(), "A"), true);
     }},
    {"only_unmeasured_surfaces",
     [](Scene& scene) { scene.add_surface(scene.world(), stand_in::line_surface_type, bent_quad); }},
};

class NothingFound : public testing::TestWithParam<NothingFoundCase> {};

TEST_P(NothingFound, OnlyShowsTheMessage)
{
    HostWithPlugin plugin;
    GetParam().build(plugin.host.scene);
    Object* chosen = plugin.host.scene.add_object(plugin.host.scene.world(), "chosen");
    plugin.host.selection.objects = {chosen};
    const stand_in::Selection before = plugin.host.selection;
    const long nodes_before = stand_in::live_list_nodes();
    std::vector<HostCall> calls;
    plugin.host.call_log = &calls;

    plugin.select_non_planar();

    EXPECT_EQ(plugin.host.messages, std::vector<std::string>{"No non-planar surfaces found"});
    EXPECT_TRUE(plugin.host.selection == before);
    EXPECT_TRUE(plugin.host.undo_history.empty());
    EXPECT_EQ(plugin.host.redraw_count, 0);
    EXPECT_EQ(stand_in::live_list_nodes(), nodes_before);
    for (const HostCall& call : calls) {
        EXPECT_NE(call.function, "list_add_item_head");
        EXPECT_NE(call.function, "list_count");
        EXPECT_NE(call.function, "list_free");
    }
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().function, "display_message");
    EXPECT_EQ(calls.back().arguments[0], "No non-planar surfaces found");
}

INSTANTIATE_TEST_SUITE_P(Scenes, NothingFound, testing::ValuesIn(nothing_found_cases),
                         [](const testing::TestParamInfo<NothingFoundCase>& info) { return info.param.name; });

TEST(SelectCommand, InObjectModeSelectsTheObjectsButCountsTheSurfaces)
{
    HostWithPlugin plugin(SelectMode::object);
    WorkedScene scene(plugin.host.scene);
    add(plugin.host.scene, stand_in::host_surface(scene.a1)->owner, false);

    plugin.select_non_planar();

    std::vector<std::string> names;
    for (const Object* object : plugin.host.selection.objects)
        names.push_back(object->name);
    EXPECT_EQ(names, (std::vector<std::string>{"B", "A1", "A", "R"}));
    EXPECT_TRUE(plugin.host.selection.surfaces.empty());
    EXPECT_EQ(plugin.host.messages, std::vector<std::string>{"non-planar surfaces detected: 5"});
}

TEST(SelectCommand, InVertexModeSelectsTheSurfaces)
{
    HostWithPlugin plugin(SelectMode::vertex);
    WorkedScene scene(plugin.host.scene);
    plugin.select_non_planar();
    EXPECT_EQ(plugin.host.selection.surfaces.size(), 4u);
    EXPECT_TRUE(plugin.host.selection.objects.empty());
}

// The host's side of a selection call: what is selected already stays first,
// what the list adds follows in the list's order, and nothing comes twice
// (a surface listed twice, two surfaces of one object in Object mode).
TEST(SelectSurfaces, AddsWhatIsNotSelectedYetEachOnceInOrder)
{
    Scene scene;
    WorkedScene worked(scene);
    const auto owner = [](Surface* surface) { return stand_in::host_surface(surface)->owner; };
    stand_in::Selection selection;
    selection.surfaces = {worked.b1};
    stand_in::select_surfaces(selection, SelectMode::surface,
                              {worked.a11, worked.r1, worked.b1, worked.a11, worked.r2, worked.r1});
    EXPECT_EQ(selection.surfaces, (std::vector<Surface*>{worked.b1, worked.a11, worked.r1, worked.r2}));
    EXPECT_TRUE(selection.objects.empty());

    stand_in::Selection objects;
    objects.objects = {owner(worked.a1)};
    stand_in::select_surfaces(objects, SelectMode::object, {worked.r2, worked.a1, worked.b1, worked.r1, worked.a11});
    EXPECT_EQ(objects.objects, (std::vector<Object*>{owner(worked.a1), owner(worked.r2), owner(worked.b1),
                                                     owner(worked.a11)}));
    EXPECT_TRUE(objects.surfaces.empty());
}

TEST(SelectCommand, TwoRunsRecordTwoUndoableChanges)
{
    HostWithPlugin plugin;
    WorkedScene scene(plugin.host.scene);
    plugin.select_non_planar();
    const stand_in::Selection first = plugin.host.selection;
    plugin.select_non_planar();

    EXPECT_TRUE(plugin.host.selection == first);
    EXPECT_EQ(plugin.host.messages, std::vector<std::string>(2, "non-planar surfaces detected: 4"));
    ASSERT_EQ(plugin.host.undo_history.size(), 2u);
    EXPECT_TRUE(plugin.host.undo_history[0].before.empty());
    EXPECT_TRUE(plugin.host.undo_history[1].before == first);
    EXPECT_EQ(plugin.host.redraw_count, 2);
}

TEST(SelectCommand, SingleFindUsesTheSameWording)
{
    HostWithPlugin plugin;
    Object* deep = plugin.host.scene.add_object(plugin.host.scene.add_object(plugin.host.scene.world(), "A"), "A1");
    add(plugin.host.scene, deep, false);
    plugin.select_non_planar();
    EXPECT_EQ(plugin.host.messages, std::vector<std::string>{"non-planar surfaces detected: 1"});
}

// The walk keeps several of an object's surfaces in flight, each followed by
// a cursor that steps along its corner list asking for the nodes, corner
// records and vertices before they are read; a cursor that reaches the end of
// its list takes the next surface at once. The surfaces wait in a queue, in
// list order, from the moment they are taken from the object's list until the
// planarity test takes them; while the queue is full the list is not read on.
// Its limits, as the plug-in sets them, for rows just below, at and above them:
const int surfaces_in_flight = 12;
const int queue_length = 32;

struct WalkCase {
    std::string name;
    walk_tests::Tree tree;
    std::vector<int> object_sizes;  // the world's surfaces, then each object's
    walk_tests::SurfaceMix mix;
    bool scattered;  // list nodes, corner records and vertices moved to shuffled storage
    unsigned seed;
};

void PrintTo(const WalkCase& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<int> sizes_0_to_40_then_100_and_250()
{
    std::vector<int> sizes = {0};
    for (int surfaces = 0; surfaces <= 40; ++surfaces)
        sizes.push_back(surfaces);
    sizes.push_back(100);
    sizes.push_back(250);
    return sizes;
}

std::vector<WalkCase> walk_cases()
{
    using walk_tests::SurfaceMix;
    using walk_tests::Tree;
    const std::vector<int> about_6000_on_3000_objects = walk_tests::random_object_sizes(3000, 4, 20261211);
    const std::vector<int> of_every_size = sizes_0_to_40_then_100_and_250();
    const int in_flight = surfaces_in_flight;
    const std::vector<int> at_the_limits = {in_flight - 1,    in_flight,    in_flight + 1,
                                            queue_length - 1, queue_length, queue_length + 1, 3};
    return {
        {"quads_in_a_deep_and_wide_tree", Tree::deep_and_wide, about_6000_on_3000_objects, SurfaceMix::quads, false, 1},
        {"quads_in_a_deep_and_wide_tree_scattered", Tree::deep_and_wide, about_6000_on_3000_objects, SurfaceMix::quads,
         true, 1},
        {"long_among_short_vertex_lists", Tree::side_by_side, {400}, SurfaceMix::long_among_short, false, 7},
        {"every_kind_in_one_object", Tree::side_by_side, {300}, SurfaceMix::every_kind, false, 13},
        {"every_kind_in_objects_of_every_size", Tree::random_parents, of_every_size, SurfaceMix::every_kind, false, 11},
        {"every_kind_in_objects_of_every_size_scattered", Tree::random_parents, of_every_size, SurfaceMix::every_kind,
         true, 11},
        {"every_kind_in_objects_at_the_limits_scattered", Tree::side_by_side, at_the_limits, SurfaceMix::every_kind, true,
         17},
        // Every cursor busy on a long corner list: fewer surfaces than either
        // limit, one fewer than there are cursors, as many, and one more.
        {"long_faces_1", Tree::side_by_side, {1}, SurfaceMix::long_faces, false, 5},
        {"long_faces_3", Tree::side_by_side, {3}, SurfaceMix::long_faces, false, 5},
        {"long_faces_one_fewer_than_in_flight", Tree::side_by_side, {in_flight - 1}, SurfaceMix::long_faces, false, 5},
        {"long_faces_as_many_as_in_flight", Tree::side_by_side, {in_flight}, SurfaceMix::long_faces, false, 5},
        {"long_faces_one_more_than_in_flight", Tree::side_by_side, {in_flight + 1}, SurfaceMix::long_faces, false, 5},
        // A long face at the head of the list holds the test up while the
        // short ones behind it fill the queue.
        {"long_face_first_3", Tree::side_by_side, {3}, SurfaceMix::long_first, false, 5},
        {"long_face_first_one_short_of_the_queue", Tree::side_by_side, {queue_length - 1}, SurfaceMix::long_first,
         false, 5},
        {"long_face_first_as_long_as_the_queue", Tree::side_by_side, {queue_length}, SurfaceMix::long_first, false, 5},
        {"long_face_first_one_over_the_queue", Tree::side_by_side, {queue_length + 1}, SurfaceMix::long_first, false, 5},
        {"long_face_first_twice_the_queue", Tree::side_by_side, {2 * queue_length}, SurfaceMix::long_first, false, 5},
        {"long_face_first_in_objects_at_the_limits", Tree::side_by_side, at_the_limits, SurfaceMix::long_first, false,
         17},
    };
}

// The position of the first call where the walk parted from the reference, or
// of the first call missing.
size_t first_difference(const std::vector<HostCall>& calls, const std::vector<HostCall>& reference)
{
    size_t i = 0;
    while (i < calls.size() && i < reference.size() && calls[i] == reference[i])
        ++i;
    return i;
}

class Walk : public testing::TestWithParam<WalkCase> {};

// Whatever the cursors have asked for ahead of the test, the host sees what a
// plain pre-order walk would make it see, and the selection is the found list
// that walk would build. The cursors may ask for the vertices of surfaces the
// test does not measure, but nothing may read them: they lie on a page that
// faults on any read.
TEST_P(Walk, CallsTheHostAsAPlainPreOrderWalkWould)
{
    UnreadablePage unreadable;
    ASSERT_NE(unreadable.vertex(), nullptr);
    HostWithPlugin plugin;
    Scene& scene = plugin.host.scene;
    const WalkCase& row = GetParam();
    const walk_tests::RandomScene built =
        walk_tests::build_random_scene(scene, {row.tree, row.object_sizes, row.mix, row.seed});
    if (row.scattered)
        scene.scatter(row.seed);
    walk_tests::move_corners_to(built.unmeasured, unreadable.vertex());
    const walk_tests::ReferenceWalk reference = walk_tests::reference_walk(scene.world(), built.bent);
    const long nodes_before = stand_in::live_list_nodes();
    std::vector<HostCall> calls;
    plugin.host.call_log = &calls;

    plugin.select_non_planar();

    std::string found_head;
    calls = without_addresses(calls, found_head);
    const size_t differs_at = first_difference(calls, reference.calls);
    ASSERT_EQ(differs_at, reference.calls.size())
        << "expected " << testing::PrintToString(reference.calls[differs_at]) << ", got "
        << (differs_at < calls.size() ? testing::PrintToString(calls[differs_at]) : "no call");
    EXPECT_EQ(plugin.host.selection.surfaces, reference.found);
    const std::string message = reference.found.empty()
                                    ? "No non-planar surfaces found"
                                    : "non-planar surfaces detected: " + std::to_string(reference.found.size());
    EXPECT_EQ(plugin.host.messages, std::vector<std::string>{message});
    EXPECT_EQ(plugin.host.undo_history.size(), reference.found.empty() ? 0u : 1u);
    EXPECT_EQ(stand_in::live_list_nodes(), nodes_before);
}

INSTANTIATE_TEST_SUITE_P(RandomScenes, Walk, testing::ValuesIn(walk_cases()),
                         [](const testing::TestParamInfo<WalkCase>& info) { return info.param.name; });

// Each object holds the next: a walk that nested a call per level would run
// out of stack long before the bottom.
TEST(SelectCommand, WalksAChainOfAMillionNestedObjects)
{
    HostWithPlugin plugin;
    Scene& scene = plugin.host.scene;
    Surface* top = add(scene, scene.world(), false);
    Object* object = scene.world();
    for (int level = 0; level < 1000000; ++level)
        object = scene.add_object(object, "level");
    Surface* bottom = add(scene, object, false);
    add(scene, object, true);
    const long nodes_before = stand_in::live_list_nodes();

    plugin.select_non_planar();

    EXPECT_EQ(plugin.host.selection.surfaces, (std::vector<Surface*>{bottom, top}));
    EXPECT_EQ(plugin.host.messages, std::vector<std::string>{"non-planar surfaces detected: 2"});
    EXPECT_EQ(stand_in::live_list_nodes(), nodes_before);
}

// Every object's first child goes on down and its second is a leaf with a
// bent surface, so the walk must hold a thousand unfinished child lists.
TEST(SelectCommand, WalksADeepCombOfUnfinishedChildLists)
{
    HostWithPlugin plugin;
    Scene& scene = plugin.host.scene;
    std::vector<Surface*> spine_surfaces, leaf_surfaces;
    Object* object = scene.world();
    for (int level = 0; level < 1000; ++level) {
        Object* spine = scene.add_object(object, "spine");
        spine_surfaces.push_back(add(scene, spine, false));
        leaf_surfaces.push_back(add(scene, scene.add_object(object, "leaf"), false));
        object = spine;
    }
    // The walk meets the spine on the way down and the leaves on the way back
    // up, deepest first; the found list reverses that.
    std::vector<Surface*> expected = leaf_surfaces;
    expected.insert(expected.end(), spine_surfaces.rbegin(), spine_surfaces.rend());

    plugin.select_non_planar();
    EXPECT_EQ(plugin.host.selection.surfaces, expected);
}

}  // namespace
