#include "platform/x11/GnomeAppearance.h"

#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <gtest/gtest.h>

using platform::x11::DesktopAppearance;
using platform::x11::GnomeAppearance;

namespace {

// Delivers the settings' change notices, as the program's main loop does.
void runMainLoop()
{
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

} // namespace

// GNOME's settings in memory, changed by another object of the same schema as by the settings
// program; the schemas are those installed on this machine.
class GnomeAppearanceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { g_setenv("GSETTINGS_BACKEND", "memory", TRUE); }

    void SetUp() override
    {
        GSettingsSchemaSource* source = g_settings_schema_source_get_default();
        GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE) : nullptr;
        if (!schema)
            GTEST_SKIP() << "GNOME's desktop schemas are not installed";
        g_settings_schema_unref(schema);
        interface_ = g_settings_new("org.gnome.desktop.interface");
        accessibility_ = g_settings_new("org.gnome.desktop.a11y.interface");
    }
    void TearDown() override
    {
        for (GSettings* settings : {interface_, accessibility_}) {
            if (settings)
                g_object_unref(settings);
        }
    }

    GSettings* interface_ = nullptr;
    GSettings* accessibility_ = nullptr;
};

TEST_F(GnomeAppearanceTest, TheSettingsAreReadAndFollowedAsTheyChange)
{
    int changes = 0;
    GnomeAppearance gnome([&] { ++changes; });
    // GNOME's defaults: no colour preference, normal contrast, animations on.
    EXPECT_EQ(gnome.current(), (DesktopAppearance{std::nullopt, false, false}));

    struct Case {
        const char* what;
        std::function<void()> change;
        DesktopAppearance expected;
    };
    const std::vector<Case> cases = {
        {"prefers dark", [&] { g_settings_set_string(interface_, "color-scheme", "prefer-dark"); }, {true, false, false}},
        {"prefers light", [&] { g_settings_set_string(interface_, "color-scheme", "prefer-light"); }, {false, false, false}},
        {"no preference", [&] { g_settings_set_string(interface_, "color-scheme", "default"); }, {std::nullopt, false, false}},
        {"high contrast", [&] { g_settings_set_boolean(accessibility_, "high-contrast", TRUE); }, {std::nullopt, true, false}},
        {"no animations", [&] { g_settings_set_boolean(interface_, "enable-animations", FALSE); }, {std::nullopt, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = changes;
        c.change();
        runMainLoop();
        EXPECT_EQ(changes, before + 1);
        EXPECT_EQ(gnome.current(), c.expected);
    }

    // A setting of the same schemas that has nothing to do with the display is not a change.
    const int before = changes;
    g_settings_set_int(interface_, "cursor-size", 48);
    runMainLoop();
    EXPECT_EQ(changes, before);
}
