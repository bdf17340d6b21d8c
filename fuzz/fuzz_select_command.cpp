// Builds a random scene from the fuzzer's input, runs "Select non-planar
// surfaces" through the stand-in host, and checks the result: every surface
// reported exactly when the MPFR reference says it is not planar, in the
// reverse of the walk's pre-order, with the right count and no list node left.
#include "../tests/oracle/reference_planarity.h"
#include "../tests/reference_walk.h"
#include "host.h"
#include "lists.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <unordered_map>

// The plug-in's entry point, linked into the fuzzer and called once per input.
extern "C" int OrrimPluginInit(void);

namespace {

// Aborting makes the fuzzer record the input as a crash.
void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_select_command: %s\n", what);
        std::abort();
    }
}

// Mostly values near which roundings decide, sometimes any bit pattern.
float coordinate(FuzzedDataProvider& input)
{
    static const float palette[] = {0.0f, 1.0f, -1.0f, 0.5f, 2.0f, 200.0f, 140.0f, 0.00001f, -0.00001f,
                                    1e-30f, 2e19f, 3e38f, 1e-45f, 128.0f, 0.1f, 1e6f};
    // Case 0 gives raw bit patterns, which can be NaN, infinities or subnormals. Case 1 gives
    // halves from -150 to 150. Cases 2 and 3 take from the palette, so the palette is used about
    // half the time.
    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: {
        const std::uint32_t bits = input.ConsumeIntegral<std::uint32_t>();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    case 1: return static_cast<float>(input.ConsumeIntegralInRange<int>(-300, 300)) / 2;
    default: {
        float value = palette[input.ConsumeIntegralInRange<size_t>(0, std::size(palette) - 1)];
        // Moves one float per step toward the sign's infinity, so ulps = -2 gives the second float
        // below the palette value.
        for (int ulps = input.ConsumeIntegralInRange<int>(-3, 3); ulps != 0; ulps += ulps > 0 ? -1 : 1)
            value = std::nextafter(value, (ulps > 0 ? 1 : -1) * std::numeric_limits<float>::infinity());
        return value;
    }
    }
}

PlanarityCase random_surface(FuzzedDataProvider& input)
{
    PlanarityCase c;
    // About one surface in eight gets a type from 1 to 3; the rest get 0.
    c.type = input.ConsumeIntegralInRange<int>(0, 7) == 0 ? input.ConsumeIntegralInRange<int>(1, 3) : 0;
    // Zero corners is allowed, so empty surfaces are exercised too.
    const size_t corners = input.ConsumeIntegralInRange<size_t>(0, 12);
    for (size_t i = 0; i < corners; ++i) {
        // Repeating an earlier corner makes coincident and collinear points.
        if (i > 0 && input.ConsumeIntegralInRange<int>(0, 5) == 0)
            c.corners.push_back(c.corners[input.ConsumeIntegralInRange<size_t>(0, i - 1)]);
        else
            c.corners.push_back({coordinate(input), coordinate(input), coordinate(input)});
    }
    // At most 12, so this always fits.
    c.vertex_count = static_cast<unsigned short>(corners);
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    // Compared at the end to catch list nodes the command leaks.
    const long nodes_before = stand_in::live_list_nodes();
    stand_in::Host host;
    stand_in::ActiveHost scope(host);
    // Both selection modes are fuzzed against the same expected result.
    host.select_mode = input.ConsumeBool() ? stand_in::SelectMode::surface : stand_in::SelectMode::vertex;
    check(OrrimPluginInit() == 0, "the plug-in refused a version 4 host");

    std::vector<Object*> objects = {host.scene.world()};
    std::unordered_map<const Surface*, int> reference_verdict;
    // Because a new object's parent is always an existing one, parents come before their children,
    // and the tree stays acyclic.
    while (input.remaining_bytes() > 0 && objects.size() < 64) {
        if (input.ConsumeIntegralInRange<int>(0, 3) == 0) {
            Object* parent = objects[input.ConsumeIntegralInRange<size_t>(0, objects.size() - 1)];
            objects.push_back(host.scene.add_object(parent, "o" + std::to_string(objects.size())));
        } else {
            const PlanarityCase c = random_surface(input);
            Object* owner = objects[input.ConsumeIntegralInRange<size_t>(0, objects.size() - 1)];
            // A reference verdict of 0 marks a surface as non-planar.
            reference_verdict[host.scene.add_surface(owner, c.type, c.corners, c.vertex_count)] =
                reference_is_planar(c);
        }
    }

    std::set<const Surface*> non_planar;
    for (const auto& [surface, planar] : reference_verdict)
        if (planar == 0)
            non_planar.insert(surface);
    // The expected order is the reverse pre-order that the reference walk yields for these
    // surfaces.
    const std::vector<Surface*> expected = walk_tests::reference_walk(host.scene.world(), non_planar).found;

    check(stand_in::choose_menu_item(host, "Select non-planar surfaces").ok, "the menu item did not run");
    check(host.selection.surfaces == expected, "the selection differs from the reference's verdicts");
    // The count is part of the exact message text.
    const std::string message = expected.empty() ? "No non-planar surfaces found"
                                                 : "non-planar surfaces detected: " + std::to_string(expected.size());
    check(host.messages == std::vector<std::string>{message}, "wrong message");
    // Exactly one undo step when something was selected, and none otherwise.
    check(host.undo_history.size() == (expected.empty() ? 0u : 1u), "wrong number of undoable changes");
    check(stand_in::live_list_nodes() == nodes_before, "list nodes left behind");
    return 0;
}
