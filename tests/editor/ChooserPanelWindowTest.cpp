/*
 * Drives the real GTK colour and font dialogs and checks what reaches the engine. Each test
 * creates a wrapper, which shows the shared panel, then sets a value on the dialog as a user's
 * choice would and reads the recorded notification. Finally it destroys the wrapper and sets
 * another value, which must go unheard. The panels are shared by the whole process, so a choice
 * made in one test remains for the next.
 */
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editor/ColorPanelMac.h"
#include "editor/FontPanelMac.h"
#include "engine/foundation/CCDictionary.h"
#include "engine/foundation/CCFloat.h"
#include "engine/foundation/CCInteger.h"
#include "engine/foundation/CCString.h"
#include "kits/appkit/Application.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/WaitFor.h"

using namespace stage2d;

namespace {

// Returns -1 for a payload that is no dictionary and for a missing or non-integer entry. The
// values expected here are never negative, so a failure can't be mistaken for one.
int integer(CCObject* payload, const char* key) {
    auto* values = dynamic_cast<CCDictionary*>(payload);
    auto* value = values ? dynamic_cast<CCInteger*>(values->objectForKey(key)) : nullptr;
    return value ? value->getValue() : -1;
}

// The real GTK choosers, driven as their widgets are set.
class ChooserPanelWindowTest : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(appkit::Application::shared().initialize()) << "needs a display"; }
    // Time for a notification that must not come.
    void settle() { appkit::Application::shared().runFor(0.05); }
};

TEST_F(ChooserPanelWindowTest, TheColourChooserPostsWhatIsSetInIt) {
    editortest::EngineRecorder heard({"notificationSetImageFilterBarColorBtn"});
    auto wrapper = std::make_unique<MyColorPanelMac>(507);
    GtkWidget* dialog = appkit::ColorPanel::shared().dialog();
    ASSERT_NE(dialog, nullptr);
    settle();
    EXPECT_TRUE(appkit::ColorPanel::shared().isVisible());
    EXPECT_TRUE(heard.heard.empty()) << "showing the panel chooses nothing";

    // Multiplied by 255 these give 51, 102 and 153, whole numbers, so the expected bytes do not
    // hinge on rounding.
    const GdkRGBA teal{0.2, 0.4, 0.6, 1.0};
    gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(dialog), &teal);
    // No waiting is needed: the colour's notification is posted before the setter returns. The
    // font test below waits for its own.
    ASSERT_EQ(heard.heard.size(), 1u);
    EXPECT_EQ(integer(heard.heard[0].object, "red"), 51);
    EXPECT_EQ(integer(heard.heard[0].object, "green"), 102);
    EXPECT_EQ(integer(heard.heard[0].object, "blue"), 153);
    EXPECT_EQ(integer(heard.heard[0].object, "alpha"), 255);
    EXPECT_EQ(integer(heard.heard[0].object, "paramIndex"), 7);

    // The dialog belongs to the shared panel and outlives the wrapper, so it can still be set
    // after this.
    wrapper.reset();
    const GdkRGBA red{1, 0, 0, 1};
    gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(dialog), &red);
    settle();
    EXPECT_EQ(heard.heard.size(), 1u) << "a destroyed wrapper hears nothing";
}

TEST_F(ChooserPanelWindowTest, TheFontChooserPostsTheFaceFileAndSize) {
    editortest::EngineRecorder heard({"notificationTextFontChanged"});
    // The default font is shown only while nothing has been chosen in this process, so this stops
    // the test if an earlier one has left a selection.
    ASSERT_FALSE(appkit::FontPanel::shared().hasSelection());
    auto wrapper = std::make_unique<MyFontPanelMac>();
    GtkWidget* dialog = appkit::FontPanel::shared().dialog();
    ASSERT_NE(dialog, nullptr);
    settle();
    EXPECT_TRUE(appkit::FontPanel::shared().isVisible());
    EXPECT_TRUE(heard.heard.empty()) << "showing the panel chooses nothing";

    // With nothing chosen before, the panel opens on the desktop's font at 72 points.
    gchar* desktop = nullptr;
    // The expected family is read from the desktop's settings, as it differs between machines. GTK
    // hands over a copy of the string, which has to be freed.
    g_object_get(gtk_settings_get_default(), "gtk-font-name", &desktop, nullptr);
    PangoFontDescription* expected = pango_font_description_from_string(desktop);
    g_free(desktop);
    PangoFontDescription* shown = gtk_font_chooser_get_font_desc(GTK_FONT_CHOOSER(dialog));
    ASSERT_NE(shown, nullptr);
    // Pango counts font sizes in units of 1/PANGO_SCALE of a point.
    EXPECT_EQ(pango_font_description_get_size(shown), 72 * PANGO_SCALE);
    EXPECT_STREQ(pango_font_description_get_family(shown), pango_font_description_get_family(expected));
    pango_font_description_free(shown);
    pango_font_description_free(expected);

    gtk_font_chooser_set_font(GTK_FONT_CHOOSER(dialog), "DejaVu Sans Bold 24");
    ASSERT_TRUE(testsupport::waitFor("the font's notification", [&] { return !heard.heard.empty(); }));
    // Gives a second notification for the same choice time to show up before the count is checked.
    settle();
    ASSERT_EQ(heard.heard.size(), 1u);
    auto* values = dynamic_cast<CCDictionary*>(heard.heard[0].object);
    ASSERT_NE(values, nullptr);
    auto* name = dynamic_cast<CCString*>(values->objectForKey("fontName"));
    auto* size = dynamic_cast<CCFloat*>(values->objectForKey("fontSize"));
    ASSERT_TRUE(name && size);
    const std::string path = name->getCString();
    // Only the end of the path is compared, because the folder fonts are installed in varies
    // between systems.
    const std::string bold = "/DejaVuSans-Bold.ttf";
    ASSERT_GE(path.size(), bold.size());
    EXPECT_EQ(path.substr(path.size() - bold.size()), bold);
    EXPECT_FLOAT_EQ(size->getValue(), 24);

    const size_t before = heard.heard.size();
    wrapper.reset();
    settle();
    EXPECT_EQ(heard.heard.size(), before) << "going away shows and sends nothing";
    gtk_font_chooser_set_font(GTK_FONT_CHOOSER(dialog), "DejaVu Serif 30");
    settle();
    EXPECT_EQ(heard.heard.size(), before) << "a destroyed wrapper hears nothing";
}

}  // namespace
