/*
 * Checks how the desktop's colour scheme and contrast preference are read from the settings
 * portal. appearanceFromSettings reads a complete ReadAll answer, and takeSettingChange applies a
 * single change signal to an appearance already held. Both leave a preference unset when the
 * desktop states none, so that unset stays distinct from false. The inputs are written as GVariant
 * text and parsed for each case.
 */
#include "core/portal_appearance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rirozu {
namespace {

struct Parsed {
  const char* answer;  // GVariant text
  DesktopAppearance expected;
};

// The caller owns the result and must unref it. g_variant_new_parsed treats its argument as a
// format and aborts on malformed text, so a case must be valid GVariant text without "%".
GVariant* parse(const char* text) { return g_variant_ref_sink(g_variant_new_parsed(text)); }

TEST(DesktopAppearance, ReadsTheColourSchemeAndHighContrastFromReadAll) {
  // Scheme 1 reads as true and 2 as false, while 0 and the unknown 7 leave the value unset. Each
  // setting is read on its own, so an answer with only high contrast still counts.
  const std::vector<Parsed> cases = {
      {"({'org.freedesktop.appearance': {'color-scheme': <uint32 1>}},)", {true, std::nullopt}},
      {"({'org.freedesktop.appearance': {'color-scheme': <uint32 2>}},)", {false, std::nullopt}},
      // No preference: GTK's own setting decides.
      {"({'org.freedesktop.appearance': {'color-scheme': <uint32 0>}},)", {std::nullopt, std::nullopt}},
      {"({'org.freedesktop.appearance': {'color-scheme': <uint32 7>}},)", {std::nullopt, std::nullopt}},
      // A value wrapped once more, as older portals' Read has it.
      {"({'org.freedesktop.appearance': {'color-scheme': <<uint32 1>>}},)", {true, std::nullopt}},
      {"({'org.freedesktop.appearance': {'color-scheme': <uint32 1>},"
       "  'org.gnome.desktop.a11y.interface': {'high-contrast': <true>}},)",
       {true, true}},
      {"({'org.gnome.desktop.a11y.interface': {'high-contrast': <false>}},)", {std::nullopt, false}},
      // Wrong types and unknown keys state nothing.
      {"({'org.freedesktop.appearance': {'color-scheme': <'dark'>}},)", {std::nullopt, std::nullopt}},
      {"({'org.gnome.desktop.a11y.interface': {'high-contrast': <uint32 1>}},)", {std::nullopt, std::nullopt}},
      {"({'org.freedesktop.appearance': {'accent-color': <(0.1, 0.2, 0.3)>}},)", {std::nullopt, std::nullopt}},
      {"(@a{sa{sv}} {},)", {std::nullopt, std::nullopt}},
  };
  for (const Parsed& c : cases) {
    GVariant* answer = parse(c.answer);
    EXPECT_EQ(appearanceFromSettings(answer), c.expected) << c.answer;
    g_variant_unref(answer);
  }
  // This has the shape of a change signal, not of a ReadAll answer, and must yield an empty
  // appearance although it names a known setting.
  GVariant* notAnAnswer = parse("('org.freedesktop.appearance', 'color-scheme', <uint32 1>)");
  EXPECT_EQ(appearanceFromSettings(notAnAnswer), DesktopAppearance{});
  g_variant_unref(notAnAnswer);
  EXPECT_EQ(appearanceFromSettings(nullptr), DesktopAppearance{});
}

TEST(DesktopAppearance, TakesInOnlyTheChangesThatConcernIt) {
  // One appearance runs through all changes, so each row's expected state builds on the rows
  // before it and their order matters.
  DesktopAppearance appearance{true, std::nullopt};
  struct Change {
    const char* signal;
    bool concerns;
    DesktopAppearance after;
  };
  // The return value tells whether the signal was about a known setting. Going back to scheme 0
  // concerns us and clears the first value but leaves high contrast at true; a foreign namespace,
  // an unknown key or a signal without a value changes nothing.
  const std::vector<Change> changes = {
      {"('org.freedesktop.appearance', 'color-scheme', <uint32 2>)", true, {false, std::nullopt}},
      {"('org.gnome.desktop.a11y.interface', 'high-contrast', <true>)", true, {false, true}},
      {"('org.freedesktop.appearance', 'color-scheme', <uint32 0>)", true, {std::nullopt, true}},
      {"('org.gnome.desktop.interface', 'color-scheme', <'prefer-dark'>)", false, {std::nullopt, true}},
      {"('org.freedesktop.appearance', 'contrast', <uint32 1>)", false, {std::nullopt, true}},
      {"('org.freedesktop.appearance', 'color-scheme')", false, {std::nullopt, true}},
  };
  for (const Change& c : changes) {
    GVariant* signal = parse(c.signal);
    EXPECT_EQ(takeSettingChange(appearance, signal), c.concerns) << c.signal;
    EXPECT_EQ(appearance, c.after) << c.signal;
    g_variant_unref(signal);
  }
}

}  // namespace
}  // namespace rirozu
