/*
 * Reads the desktop's dark, contrast and animation preferences from GSettings and reports when one
 * may have changed. The constructor opens only schemas that settingsWith() has found, connects
 * onChanged() to them and reads once through current(). Whatever is not installed stays null in
 * Schemas, and its preference stays absent. The signal handlers hold the address of changed_, so
 * the object must stay in place and disconnect them before it goes.
 */
#include "platform/x11/GnomeAppearance.h"

// GLib names a structure field "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <cstring>

namespace platform::x11 {

namespace {

constexpr char accessibilitySchema[] = "org.gnome.desktop.a11y.interface";
constexpr char highContrastKey[] = "high-contrast";
constexpr char interfaceSchema[] = "org.gnome.desktop.interface";
constexpr char colorSchemeKey[] = "color-scheme";
constexpr char preferDark[] = "prefer-dark";
constexpr char preferLight[] = "prefer-light";
constexpr char animationsKey[] = "enable-animations";

// The settings of a schema that is installed and has the key; null otherwise (GSettings
// ends the program when asked for a schema or key that is not there).
GSettings* settingsWith(const char* schemaId, const char* key)
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source)
        return nullptr;
    // TRUE searches the parent sources too, so schemas outside the first source are found.
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, schemaId, TRUE);
    if (!schema)
        return nullptr;
    const bool hasKey = g_settings_schema_has_key(schema, key);
    g_settings_schema_unref(schema);
    // The caller owns the new object; here ~Schemas() releases it.
    return hasKey ? g_settings_new(schemaId) : nullptr;
}

} // namespace

struct GnomeAppearance::Schemas {
    GSettings* accessibility = nullptr;
    // With the animations key; the colour scheme came to it later.
    GSettings* interface = nullptr;
    // True only when interface is not null, which lets current() read the scheme without checking
    // the pointer again.
    bool hasColorScheme = false;

    ~Schemas()
    {
        for (GSettings* settings : {accessibility, interface}) {
            if (settings)
                g_object_unref(settings);
        }
    }
};

namespace {

// Connected to "changed" without a key, so it hears of every key in both schemas and passes on
// only the three that current() reads.
void onChanged(GSettings*, const char* key, gpointer data)
{
    const auto* changed = static_cast<const std::function<void()>*>(data);
    const bool ours = std::strcmp(key, highContrastKey) == 0 || std::strcmp(key, colorSchemeKey) == 0
                      || std::strcmp(key, animationsKey) == 0;
    if (ours && *changed)
        (*changed)();
}

bool hasKey(GSettings* settings, const char* key)
{
    GSettingsSchema* schema = nullptr;
    // g_object_get hands out a reference of its own to the schema, which has to be released below.
    g_object_get(settings, "settings-schema", &schema, nullptr);
    const bool result = schema && g_settings_schema_has_key(schema, key);
    if (schema)
        g_settings_schema_unref(schema);
    return result;
}

} // namespace

GnomeAppearance::GnomeAppearance(std::function<void()> changed)
    : changed_(std::move(changed)), schemas_(std::make_unique<Schemas>())
{
    schemas_->accessibility = settingsWith(accessibilitySchema, highContrastKey);
    // Without the animations key this stays null, and the colour scheme is then not read either.
    schemas_->interface = settingsWith(interfaceSchema, animationsKey);
    schemas_->hasColorScheme = schemas_->interface && hasKey(schemas_->interface, colorSchemeKey);
    for (GSettings* settings : {schemas_->accessibility, schemas_->interface}) {
        // The address of changed_ is both what the handler receives and what the destructor
        // disconnects by.
        if (settings)
            g_signal_connect_data(settings, "changed", G_CALLBACK(onChanged), &changed_, nullptr, GConnectFlags(0));
    }
    // A change is told only for keys read once while the handler was connected.
    current();
}

GnomeAppearance::~GnomeAppearance()
{
    // Releasing the settings would not be enough: if something else still held a reference, a
    // later signal would reach a destroyed changed_.
    for (GSettings* settings : {schemas_->accessibility, schemas_->interface}) {
        if (settings)
            g_signal_handlers_disconnect_by_data(settings, &changed_);
    }
}

DesktopAppearance GnomeAppearance::current() const
{
    DesktopAppearance result;
    if (schemas_->accessibility)
        result.increaseContrast = g_settings_get_boolean(schemas_->accessibility, highContrastKey);
    if (schemas_->hasColorScheme) {
        gchar* scheme = g_settings_get_string(schemas_->interface, colorSchemeKey);
        // Any value other than these two leaves dark absent, so orElse() can take it from a
        // fallback.
        if (std::strcmp(scheme, preferDark) == 0)
            result.dark = true;
        else if (std::strcmp(scheme, preferLight) == 0)
            result.dark = false;
        // g_settings_get_string returns a newly allocated string, which the caller must free.
        g_free(scheme);
    }
    if (schemas_->interface)
        result.reduceMotion = !g_settings_get_boolean(schemas_->interface, animationsKey);
    return result;
}

} // namespace platform::x11
