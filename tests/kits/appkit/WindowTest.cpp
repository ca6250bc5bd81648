/*
 * Drives a window and its GL view with synthesized GDK events, X test input and rendered frames,
 * then checks what the view received and what the screen shows. RecordingView stores the events it
 * is handed, and describe turns that list into text that a table of cases can compare. The
 * WindowTest fixture opens a window around such a view and waits for its GL context, while two
 * derived fixtures choose how frames get to the screen. Input and paints pass through the main
 * loop, so the tests flush or wait before they look at a result. They need a display.
 */
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <array>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kits/appkit/Alert.h"
#include "kits/appkit/Application.h"
#include "kits/appkit/OpenGLView.h"
#include "kits/appkit/Screen.h"
#include "kits/appkit/Timer.h"
#include "kits/appkit/Window.h"
#include "tests/kits/appkit/DragSynth.h"
#include "tests/kits/appkit/GdkEventSynth.h"
#include "tests/kits/appkit/ScreenPixel.h"
#include "tests/kits/appkit/StackingOrder.h"
#include "tests/support/WaitFor.h"

using namespace appkit;

namespace {

// The handlers append copies to one list, so a test can check the order across different kinds of
// event and look at them after delivery is over.
struct RecordingView : OpenGLView {
  explicit RecordingView(GLPresentation presentation) : OpenGLView(200, 150, presentation) {}
  std::vector<Event> events;
  int prepared = 0;
  // The fixture waits for this count to leave 0 before a test starts.
  void prepareOpenGL() override { ++prepared; }
  // One frame of a single colour, presented; false when the context could not be locked.
  bool present(float red, float green, float blue) {
    // Without the lock there is no context to draw with, and nothing to unlock either, so this
    // returns before any GL call.
    if (!lockContext()) return false;
    glViewport(0, 0, pixelWidth(), pixelHeight());
    glClearColor(red, green, blue, 1);
    // A clear ignores the viewport but obeys the scissor test, so the colour fills the whole
    // framebuffer only while scissoring is off.
    glClear(GL_COLOR_BUFFER_BIT);
    flushBuffer();
    unlockContext();
    return true;
  }
  void mouseDown(const Event& e) override { events.push_back(e); }
  void mouseDragged(const Event& e) override { events.push_back(e); }
  void mouseUp(const Event& e) override { events.push_back(e); }
  void rightMouseDown(const Event& e) override { events.push_back(e); }
  void rightMouseDragged(const Event& e) override { events.push_back(e); }
  void rightMouseUp(const Event& e) override { events.push_back(e); }
  void otherMouseDown(const Event& e) override { events.push_back(e); }
  void otherMouseDragged(const Event& e) override { events.push_back(e); }
  void otherMouseUp(const Event& e) override { events.push_back(e); }
  void scrollWheel(const Event& e) override { events.push_back(e); }
  void mouseCancelled(const Event& e) override { events.push_back(e); }
  void keyDown(const Event& e) override { events.push_back(e); }
  void keyUp(const Event& e) override { events.push_back(e); }
  void flagsChanged(const Event& e) override { events.push_back(e); }
};

// One line per event: its type and what that type carries. Press numbers are shown as their order of first
// appearance in the list (#1, #2...), so a release or cancel shows which press it belongs to.
std::vector<std::string> describe(const std::vector<Event>& events) {
  std::vector<std::string> lines;
  // Real press numbers differ from run to run, so a press is named by its position in this list:
  // numbers 41, 41 and 57 read #1, #1 and #2.
  std::vector<long> numbers;
  for (const Event& e : events) {
    std::ostringstream line;
    switch (e.type) {
      case EventType::LeftMouseDown: line << "leftDown"; break;
      case EventType::LeftMouseDragged: line << "leftDragged"; break;
      case EventType::LeftMouseUp: line << "leftUp"; break;
      case EventType::RightMouseDown: line << "rightDown"; break;
      case EventType::RightMouseDragged: line << "rightDragged"; break;
      case EventType::RightMouseUp: line << "rightUp"; break;
      case EventType::OtherMouseDown: line << "otherDown"; break;
      case EventType::OtherMouseDragged: line << "otherDragged"; break;
      case EventType::OtherMouseUp: line << "otherUp"; break;
      case EventType::MouseCancelled: line << "cancelled"; break;
      case EventType::ScrollWheel: line << "scroll"; break;
      case EventType::KeyDown: line << "keyDown"; break;
      case EventType::KeyUp: line << "keyUp"; break;
      case EventType::FlagsChanged: line << "flags"; break;
      default: line << "other"; break;
    }
    // Number 0 means the event belongs to no press, which is why the expected scroll and key lines
    // carry neither button nor press.
    if (e.eventNumber != 0) {
      auto it = std::find(numbers.begin(), numbers.end(), e.eventNumber);
      // insert returns the position of the new element, so the subtraction below is right for a
      // new number as well as a known one, even if the vector had to grow.
      if (it == numbers.end()) it = numbers.insert(numbers.end(), e.eventNumber);
      line << " b" << e.buttonNumber << " #" << (it - numbers.begin() + 1);
    }
    // Pressure is left out for releases, so the expected lines do not depend on what a release
    // carries.
    if (e.type == EventType::LeftMouseDown || e.type == EventType::LeftMouseDragged) line << " p=" << e.pressure;
    if (e.type == EventType::ScrollWheel) {
      // The stream prints 2.0 as "2" but a negative zero as "-0", so an expected "dx=0" also
      // requires that an absent delta is not negated into -0.
      line << " dx=" << e.deltaX << " dy=" << e.deltaY << (e.hasPreciseScrollingDeltas ? " precise" : "");
    }
    if (e.type == EventType::KeyDown || e.type == EventType::KeyUp) line << " '" << e.characters << "' " << e.keyCode;
    // The order of this table sets the order in the text: Control and Shift held together read
    // "+shift +control", whichever went down first.
    const std::pair<unsigned, const char*> modifiers[] = {{kModifierShift, "shift"},
                                                          {kModifierControl, "control"},
                                                          {kModifierOption, "option"},
                                                          {kModifierCommand, "command"},
                                                          {kModifierCapsLock, "capslock"}};
    for (const auto& [bit, name] : modifiers) {
      if (e.modifierFlags & bit) line << " +" << name;
    }
    lines.push_back(line.str());
  }
  return lines;
}

// Each test gets a fresh view and window. The view is a member and the window holds only a pointer
// to it, so the window must go first; TearDown sees to that.
class WindowTest : public testing::Test {
 protected:
  explicit WindowTest(GLPresentation presentation = OpenGLView::defaultPresentation()) : view(presentation) {}
  static void SetUpTestSuite() { ASSERT_TRUE(Application::shared().initialize()) << "needs a display"; }
  void SetUp() override {
    window = std::make_unique<Window>(Rect(100, 100, 200, 150), kWindowTitled | kWindowClosable, "test");
    window->setContentView(&view);
    window->makeKeyAndOrderFront();
    // Having a context is not enough: prepareOpenGL must have run too, so that a test's first
    // frame meets a view that is ready. The limit of 30 seconds is stretched by the wait scale for
    // slow machines.
    ASSERT_TRUE(Application::shared().runUntil([&] { return view.hasContext() && view.prepared > 0; },
        30 * testsupport::waitScale()));
    synth::flush();
  }
  void TearDown() override {
    // The handler is found by the address of its counter, so it has to be disconnected while the
    // counter still exists. Tests that never called countPaints have nothing to disconnect.
    if (paints_) g_signal_handlers_disconnect_by_data(view.canvas(), paints_.get());
    window.reset();
  }
  // Counts the canvas's paints. The handler answers "not handled": its answer decides whether the canvas
  // draws at all.
  const int& countPaints() {
    // The counter lives on the heap, so its address stays good for the handler and for the
    // reference returned. Call this once in a test: a second call would replace the counter that
    // the first handler and reference use.
    paints_ = std::make_unique<int>(0);
    // The swapped form passes the counter as the first argument, so the handler can leave out the
    // widget and the cairo context.
    g_signal_connect_swapped(view.canvas(), "draw", G_CALLBACK(+[](int* n) -> gboolean {
                               ++*n;
                               return FALSE;
                             }), paints_.get());
    return *paints_;
  }
  RecordingView view;
  std::unique_ptr<Window> window;

 private:
  std::unique_ptr<int> paints_;
};

// What reaches the screen, for both ways a view's frames get there.
class PresentationTest : public WindowTest, public testing::WithParamInterface<GLPresentation> {
 protected:
  PresentationTest() : WindowTest(GetParam()) {}
};

// The name function gives readable endings instead of 0 and 1, such as
// Both/PresentationTest.FrameDrawnFromATimerIsOnScreen/ReadBack. Test names may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Both, PresentationTest, testing::Values(GLPresentation::Toolkit, GLPresentation::ReadBack),
                         [](const testing::TestParamInfo<GLPresentation>& info) {
                           return info.param == GLPresentation::Toolkit ? "GLArea" : "ReadBack";
                         });

// A GL area's context, which the toolkit paints with between frames.
class GLAreaTest : public WindowTest {
 protected:
  // The presentation is fixed because the test casts the canvas to a GtkGLArea, which it has to be
  // for that.
  GLAreaTest() : WindowTest(GLPresentation::Toolkit) {}
};

}  // namespace

TEST_P(PresentationTest, FrameDrawnFromATimerIsOnScreen) {
  ASSERT_TRUE(view.hasContext());
  int frames = 0;
  // The closure refers to locals of this test, so the timer ends itself at the third frame, and
  // the wait below does not succeed before that has happened.
  Timer::schedule(1.0 / 60, true, [&](Timer& t) {
    // A failed ASSERT inside a lambda leaves only the lambda; the test itself goes on to the wait.
    ASSERT_TRUE(view.lockContext());
    // The area's framebuffer is the window's: it is bound, and it is not 0.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_NE(bound, 0);
    EXPECT_EQ(static_cast<unsigned>(bound), view.defaultFramebuffer());
    glViewport(0, 0, view.pixelWidth(), view.pixelHeight());
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // GL's rows run bottom up: the lower half, blue, must show at the bottom of the view.
    glEnable(GL_SCISSOR_TEST);
    // The scissor box starts at GL's bottom row, so the blue clear covers rows 0 to 74 of a view
    // 150 pixels high and leaves the red above.
    glScissor(0, 0, view.pixelWidth(), view.pixelHeight() / 2);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // GL state carries over to the next frame, where the red clear would otherwise fill only the
    // lower half.
    glDisable(GL_SCISSOR_TEST);
    view.flushBuffer();
    view.unlockContext();
    if (++frames == 3) t.invalidate();
  });
  EXPECT_TRUE(testsupport::waitFor("the frame on the screen, red above blue", [&](std::string& seen) {
    std::array<guchar, 3> top{}, bottom{};
    // The two points are measured from the top of the view: 30 lies in the upper half of 150, 120
    // in the lower. A picture shown upside down would swap the colours and fail.
    if (!synth::screenPixel(view.canvas(), 100, 30, &top) || !synth::screenPixel(view.canvas(), 100, 120, &bottom))
      return false;
    seen = synth::rgbText(top) + " above " + synth::rgbText(bottom) + " after " + std::to_string(frames) + " frames";
    return frames == 3 && top[0] > 200 && top[1] < 50 && top[2] < 50 && bottom[0] < 50 && bottom[2] > 200;
  }));
}

TEST_P(PresentationTest, AFrameEqualToTheOneShownIsNotPaintedAgain) {
  // A GL area's toolkit repaints the whole window for each frame it is given: an unchanged canvas must not cost
  // that.
  GtkWidget* area = view.canvas();
  // This is a live reference that the draw handler keeps raising, while "painted" further down is
  // a copy taken at one moment.
  const int& paints = countPaints();
  auto frame = [&](float red) {
    ASSERT_TRUE(view.present(red, 0, 0));
    // Gives the main loop time to paint, so that a repaint caused by this frame is counted before
    // the caller reads the counter.
    Application::shared().runFor(0.1);
  };
  // Waits until the window shows the frame's red (as a level) and has painted since `since` paints.
  auto shows = [&](const char* what, bool bright, int since) {
    return testsupport::waitFor(what, [&](std::string& seen) {
      std::array<guchar, 3> p{};
      if (!synth::screenPixel(area, 100, 75, &p)) return false;
      seen = synth::rgbText(p) + " after " + std::to_string(paints) + " paints";
      // The paint count is needed besides the colour: a pixel alone could not tell a new paint
      // from a picture that was there already.
      return paints > since && (bright ? p[0] > 200 : p[0] < 50);
    });
  };
  frame(1);
  const long presented = view.presentedFrames();
  EXPECT_TRUE(shows("the red frame", true, 0));
  const int painted = paints;
  for (int i = 0; i < 5; ++i) frame(1);  // each runs a while: time for paints that must not come
  // The five equal frames were drawn and flushed with success, yet they count neither as presented
  // nor as painted. Only a frame that differs from the one shown raises presentedFrames.
  EXPECT_EQ(view.presentedFrames(), presented);
  EXPECT_EQ(paints, painted);

  frame(0);  // a change is shown at once
  EXPECT_EQ(view.presentedFrames(), presented + 1);
  EXPECT_TRUE(shows("the black frame", false, painted));
}

namespace {

// Builds the smallest program that can be made current. Compile and link results are not read
// here: a program that failed to link could not be put in use, and the later check of
// GL_CURRENT_PROGRAM would show it.
GLuint linkedProgram() {
  const char* vs = "void main() { gl_Position = vec4(0.0); }";
  const char* fs = "void main() { gl_FragColor = vec4(1.0); }";
  GLuint program = glCreateProgram();
  for (auto [type, src] : {std::pair<GLenum, const char*>{GL_VERTEX_SHADER, vs}, {GL_FRAGMENT_SHADER, fs}}) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &src, nullptr);
    glCompileShader(shader);
    glAttachShader(program, shader);
    // An attached shader is only marked for deletion and lives as long as the program needs it, so
    // deleting the program later frees the shaders too.
    glDeleteShader(shader);
  }
  glLinkProgram(program);
  return program;
}

}  // namespace

// One frame sets a known GL state, that state is then overwritten outside the lock, and the next
// lockContext must bring it back. A renderer can therefore set its state once and need not repeat
// it each frame.
TEST_F(GLAreaTest, GLStateOfOneFrameHoldsInTheNextWhateverTheToolkitDoesInBetween) {
  // Counting starts before the frame is drawn, so that the wait for a paint further down cannot
  // miss it.
  const int& paints = countPaints();

  ASSERT_TRUE(view.lockContext());
  const GLuint program = linkedProgram();
  GLuint textures[2], vao = 0, buffer = 0;
  glGenTextures(2, textures);
  glGenVertexArrays(1, &vao);
  glGenBuffers(1, &buffer);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_SCISSOR_TEST);
  glScissor(1, 2, 30, 40);
  glViewport(5, 6, 70, 80);
  // Each texture unit keeps its own binding. Unit 1 is filled first, so unit 0 is the active one
  // when the frame ends.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, textures[1]);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, textures[0]);
  glUseProgram(program);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glClearColor(0, 0, 1, 1);
  // With the scissor test on, only the 30 by 40 box at (1, 2) turns blue. That is enough here, as
  // the test looks at the state and not at the picture.
  glClear(GL_COLOR_BUFFER_BIT);
  view.flushBuffer();
  ASSERT_TRUE(view.unlockContext());

  // The toolkit paints the area with this context, and may change any of it meanwhile.
  ASSERT_TRUE(Application::shared().runUntil([&] { return paints > 0; }, 30 * testsupport::waitScale()));
  // The lock was given back, so the context must be made current before these calls. Overwriting
  // the state by hand keeps the test from depending on what the toolkit happens to change while it
  // paints.
  gtk_gl_area_make_current(GTK_GL_AREA(view.canvas()));
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ZERO);
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, 1, 1);
  glBindTexture(GL_TEXTURE_2D, 0);
  // Unit 1 stays active after this, so the later check for GL_TEXTURE0 proves that the active unit
  // is brought back as well.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, 0);
  glUseProgram(0);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);

  // This call has to restore the frame's state; the checks that follow read it straight from GL.
  ASSERT_TRUE(view.lockContext());
  auto integer = [](GLenum name) {
    GLint v = 0;
    glGetIntegerv(name, &v);
    return v;
  };
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_ONE);
  EXPECT_EQ(integer(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
  EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
  GLint box[4];
  glGetIntegerv(GL_SCISSOR_BOX, box);
  EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{1, 2, 30, 40}));
  glGetIntegerv(GL_VIEWPORT, box);
  EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{5, 6, 70, 80}));
  EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
  // The query answers for the active unit only. The active unit is therefore checked first, then
  // unit 0 is read, and unit 1 after switching to it.
  EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(textures[0]));
  glActiveTexture(GL_TEXTURE1);
  EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(textures[1]));
  glActiveTexture(GL_TEXTURE0);
  EXPECT_EQ(integer(GL_CURRENT_PROGRAM), static_cast<GLint>(program));
  EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING), static_cast<GLint>(vao));
  EXPECT_EQ(integer(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(buffer));
  // The framebuffer is still the window's own.
  EXPECT_EQ(static_cast<unsigned>(integer(GL_FRAMEBUFFER_BINDING)), view.defaultFramebuffer());

  // A program in use is only marked for deletion, so it is released first. The objects belong to
  // this context and must be deleted before it is unlocked.
  glUseProgram(0);
  glBindVertexArray(0);
  glDeleteProgram(program);
  glDeleteTextures(2, textures);
  glDeleteVertexArrays(1, &vao);
  glDeleteBuffers(1, &buffer);
  view.unlockContext();
}

TEST_F(WindowTest, PressDragReleaseThroughGdkCarryOneNumberAndBottomLeftLocations) {
  GtkWidget* area = view.canvas();
  // Events are fed with y from the top and reported with y from the bottom: in a view 150 high, 20
  // arrives as 130.
  const double h = gtk_widget_get_allocated_height(area);
  synth::button(area, GDK_BUTTON_PRESS, 1, 10, 20, 1000);
  synth::motion(area, 15, 25, 1010, GDK_BUTTON1_MASK);
  synth::motion(area, 30, 40, 1020, GDK_BUTTON1_MASK);
  synth::button(area, GDK_BUTTON_RELEASE, 1, 30, 40, 1030, GDK_BUTTON1_MASK);
  synth::flush();
  ASSERT_EQ(view.events.size(), 4u);
  EXPECT_EQ(view.events[0].type, EventType::LeftMouseDown);
  EXPECT_EQ(view.events[1].type, EventType::LeftMouseDragged);
  EXPECT_EQ(view.events[3].type, EventType::LeftMouseUp);
  // The number ties a drag or release to its press, so the four events must share one.
  for (auto& e : view.events) EXPECT_EQ(e.eventNumber, view.events[0].eventNumber);
  EXPECT_DOUBLE_EQ(view.events[0].locationInView.x, 10);
  EXPECT_DOUBLE_EQ(view.events[0].locationInView.y, h - 20);
  EXPECT_DOUBLE_EQ(view.events[3].locationInView.y, h - 40);
  EXPECT_EQ(view.events[0].clickCount, 1);
  EXPECT_FLOAT_EQ(view.events[0].pressure, 1.0f);

  // The next press is a new contact with a new number.
  synth::button(area, GDK_BUTTON_PRESS, 3, 5, 5, 5000);
  synth::flush();
  ASSERT_EQ(view.events.size(), 5u);
  EXPECT_EQ(view.events[4].type, EventType::RightMouseDown);
  // GDK calls the right button 3, the view calls it 1. The left button goes from 1 to 0, the
  // middle one stays 2, and button 8 becomes 7.
  EXPECT_EQ(view.events[4].buttonNumber, 1);
  EXPECT_NE(view.events[4].eventNumber, view.events[0].eventNumber);
}

TEST_F(WindowTest, ToolkitEventsBecomeTheMatchingViewEvents) {
  GtkWidget* area = view.canvas();
  GtkWidget* top = GTK_WIDGET(window->gtkWindow());
  // Key events are sent to the toplevel, which passes them to its focus widget, so the view gets
  // them only with the focus on its canvas.
  gtk_widget_grab_focus(area);
  const GdkModifierType b1 = GDK_BUTTON1_MASK, b3 = GDK_BUTTON3_MASK;
  struct Case {
    const char* name;
    std::function<void()> feed;
    std::vector<std::string> expected;
  };
  // The cases run in this order in one window. The last one hides that window, so a new case
  // belongs before it.
  const Case cases[] = {
      {"smooth scrolling from a wheel mouse: deltas negated, not precise",
       [&] { synth::scroll(area, GDK_SCROLL_SMOOTH, 1.5, -2, 100); },
       {"scroll dx=-1.5 dy=2"}},
      {"scroll steps, with a modifier held",
       [&] {
         // GDK counts scrolling right and down as positive, the view counts them as negative.
         // Steps follow the same signs as the smooth deltas above: up gives dy 1, down gives dy -1
         // and right gives dx -1.
         synth::scroll(area, GDK_SCROLL_UP, 0, 0, 110);
         synth::scroll(area, GDK_SCROLL_DOWN, 0, 0, 115);
         synth::scroll(area, GDK_SCROLL_RIGHT, 0, 0, 120, GDK_SHIFT_MASK);
       },
       {"scroll dx=0 dy=1", "scroll dx=0 dy=-1", "scroll dx=-1 dy=0 +shift"}},
      {"keys with modifiers; a modifier key alone changes the flags",
       [&] {
         // GDK reports the modifiers as they were just before the event, so the Control press
         // itself carries none and its line is a bare "flags".
         synth::key(top, GDK_KEY_PRESS, GDK_KEY_Control_L, 200, 0, true);
         synth::key(top, GDK_KEY_PRESS, GDK_KEY_s, 210, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
         synth::key(top, GDK_KEY_RELEASE, GDK_KEY_s, 220, GDK_CONTROL_MASK);
         // Alt arrives as Option, Super as Command and the lock state as Caps Lock.
         synth::key(top, GDK_KEY_PRESS, GDK_KEY_a, 230, GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_LOCK_MASK);
       },
       {"flags", "keyDown 's' 1 +shift +control", "keyUp 's' 1 +control",
        "keyDown 'a' 0 +option +command +capslock"}},
      {"right button: press, drag and release as one contact",
       [&] {
         synth::button(area, GDK_BUTTON_PRESS, 3, 10, 10, 1000);
         synth::motion(area, 20, 20, 1010, b3);
         synth::button(area, GDK_BUTTON_RELEASE, 3, 20, 20, 1020, b3);
       },
       {"rightDown b1 #1", "rightDragged b1 #1", "rightUp b1 #1"}},
      {"middle and further buttons are other buttons, numbered as AppKit does",
       [&] {
         synth::button(area, GDK_BUTTON_PRESS, 2, 10, 10, 2000);
         synth::motion(area, 12, 12, 2010, GDK_BUTTON2_MASK);
         synth::button(area, GDK_BUTTON_RELEASE, 2, 12, 12, 2020, GDK_BUTTON2_MASK);
         // GDK has state masks for buttons 1 to 5 only, so the release of button 8 is fed without
         // one. It is a second contact, hence #2.
         synth::button(area, GDK_BUTTON_PRESS, 8, 10, 10, 3000);
         synth::button(area, GDK_BUTTON_RELEASE, 8, 10, 10, 3010);
       },
       {"otherDown b2 #1", "otherDragged b2 #1", "otherUp b2 #1", "otherDown b7 #2", "otherUp b7 #2"}},
      {"a second button during a press belongs to the first press",
       [&] {
         synth::button(area, GDK_BUTTON_PRESS, 1, 10, 10, 4000);
         // While the left button is down, the right button's press and release produce no event of
         // their own; the contact ends with the release of the left one.
         synth::button(area, GDK_BUTTON_PRESS, 3, 10, 10, 4010, b1);
         synth::button(area, GDK_BUTTON_RELEASE, 3, 10, 10, 4020, b1 | b3);
         synth::button(area, GDK_BUTTON_RELEASE, 1, 10, 10, 4030, b1);
       },
       {"leftDown b0 #1 p=1", "leftUp b0 #1"}},
      {"a pen's pressure axis",
       [&] {
         // The test pointer gets a pressure axis for this case (its second axis).
         GdkDevice* device = synth::pointer();
         // The axis use is a setting of the shared pointer device, so it is remembered here and
         // put back for the cases that follow.
         const GdkAxisUse previous = gdk_device_get_axis_use(device, 1);
         gdk_device_set_axis_use(device, 1, GDK_AXIS_PRESSURE);
         synth::button(area, GDK_BUTTON_PRESS, 1, 10, 10, 5000, 0, 0.25);
         synth::motion(area, 15, 15, 5010, b1, 0.75);
         synth::button(area, GDK_BUTTON_RELEASE, 1, 15, 15, 5020, b1, 0);
         // The events must be handled while the axis still means pressure; put back earlier, the
         // setting would lose the 0.25 and 0.75.
         synth::flush();
         gdk_device_set_axis_use(device, 1, previous);
       },
       {"leftDown b0 #1 p=0.25", "leftDragged b0 #1 p=0.75", "leftUp b0 #1"}},
      {"a broken grab cancels the press; its later drag and release are ignored",
       [&] {
         synth::button(area, GDK_BUTTON_PRESS, 1, 10, 10, 6000);
         synth::motion(area, 12, 12, 6010, b1);
         // The cancel closes the contact, so the last move and release find no press to belong to
         // and only three lines remain.
         synth::grabBroken(area);
         synth::motion(area, 14, 14, 6020, b1);
         synth::button(area, GDK_BUTTON_RELEASE, 1, 14, 14, 6030, b1);
       },
       {"leftDown b0 #1 p=1", "leftDragged b0 #1 p=1", "cancelled b0 #1"}},
      {"the view unmapped mid-press cancels the press",
       [&] {
         synth::button(area, GDK_BUTTON_PRESS, 3, 10, 10, 7000);
         // The press has to reach the view before the window is hidden, or there would be no
         // contact to cancel.
         synth::flush();
         gtk_widget_hide(top);
       },
       {"rightDown b1 #1", "cancelled b1 #1"}},
  };
  ASSERT_GE(gdk_device_get_n_axes(synth::pointer()), 2) << "the pressure case borrows the pointer's second axis";
  for (const Case& c : cases) {
    // Clearing the list also restarts the press names, so each case begins at #1.
    view.events.clear();
    c.feed();
    synth::flush();
    EXPECT_EQ(describe(view.events), c.expected) << c.name;
    // Each case must end its contact, or the next press would be taken as a second button of the
    // old one.
    EXPECT_FALSE(view.hasActivePress()) << c.name;
  }
}

TEST_F(WindowTest, FocusLossMidDragCancelsThePressAndItsLateReleaseIsIgnored) {
  GtkWidget* area = view.canvas();
  synth::button(area, GDK_BUTTON_PRESS, 1, 10, 20, 1000);
  synth::motion(area, 12, 22, 1010, GDK_BUTTON1_MASK);
  synth::focusOut(GTK_WIDGET(window->gtkWindow()));
  synth::motion(area, 14, 24, 1020, GDK_BUTTON1_MASK);
  synth::button(area, GDK_BUTTON_RELEASE, 1, 14, 24, 1030, GDK_BUTTON1_MASK);
  synth::flush();
  // Six events go in and three come out: the press, the first move and the cancel. The move and
  // the release after the focus loss are dropped.
  ASSERT_EQ(view.events.size(), 3u);
  EXPECT_EQ(view.events[2].type, EventType::MouseCancelled);
  EXPECT_EQ(view.events[2].eventNumber, view.events[0].eventNumber);
  EXPECT_FALSE(view.hasActivePress());
}

// A quick zigzag from the X server: every corner reaches the view, even when all the moves are waiting
// before the main loop gets to them (as when it is busy), so a fast stroke keeps its shape.
TEST_F(WindowTest, EveryMoveOfAQuickDragReachesTheView) {
  GtkWidget* area = view.canvas();
  int ox = 0, oy = 0;
  gdk_window_get_origin(gtk_widget_get_window(area), &ox, &oy);
  GtkAllocation a;
  gtk_widget_get_allocation(area, &a);
  // X test input takes positions on the screen, so the widget's place in its window is added to
  // the window's origin.
  ox += a.x, oy += a.y;
  const std::vector<std::pair<int, int>> corners = {{20, 20}, {60, 110}, {100, 20}, {140, 110}, {180, 20}};
  // The pointer starts away from the first corner, so that going there with the button down is a
  // real move.
  synth::xtestMoveTo(ox + 10, oy + 60);
  synth::xtestLeftButton(true);
  // The main loop does not run between these calls, so the moves pile up. GDK by default merges
  // waiting moves into one per frame, which would lose corners here.
  for (const auto& [x, y] : corners) synth::xtestMoveTo(ox + x, oy + y);
  synth::xtestLeftButton(false);
  // The release was sent last, so the moves before it have been handled once it arrives.
  ASSERT_TRUE(testsupport::waitFor("the release", [&] {
    return !view.events.empty() && view.events.back().type == EventType::LeftMouseUp;
  }));
  const double h = gtk_widget_get_allocated_height(area);
  std::vector<std::pair<int, int>> dragged;
  for (const Event& e : view.events) {
    if (e.type == EventType::LeftMouseDragged) {
      // Turns y back to a distance from the top: corner y 110 arrives as 40 in a view 150 high and
      // becomes 110 again.
      dragged.emplace_back(static_cast<int>(e.locationInView.x), static_cast<int>(h - e.locationInView.y));
    }
  }
  // Comparing whole lists asks for each corner once, in order, with no extra points between them.
  EXPECT_EQ(dragged, corners);
}

TEST_F(WindowTest, EscapeLeavesFullScreenOnTheSameWindow) {
  window->setFullScreen(true);
  EXPECT_TRUE(window->isFullScreen());
  // The view must hold the focus to be offered the key before the window acts on it.
  gtk_widget_grab_focus(view.canvas());
  synth::key(GTK_WIDGET(window->gtkWindow()), GDK_KEY_PRESS, GDK_KEY_Escape, 2000);
  synth::flush();
  EXPECT_FALSE(window->isFullScreen());
  // The view saw the key first, with AppKit's code for Escape.
  ASSERT_FALSE(view.events.empty());
  EXPECT_EQ(view.events.back().keyCode, kKeyCodeEscape);
}

TEST_F(WindowTest, TheViewTakesTheFocusAndLeavesWhateverHoldsItAlive) {
  view.makeFirstResponder();
  EXPECT_TRUE(gtk_widget_has_focus(view.eventWidget()));

  // Out of its window: the window is left without content, the view lives on.
  view.removeFromSuperview();
  // Both sides must forget each other: the window its content, the view its window and its
  // widget's parent.
  EXPECT_EQ(window->contentView(), nullptr);
  EXPECT_EQ(view.window(), nullptr);
  EXPECT_EQ(gtk_widget_get_parent(view.widget()), nullptr);

  // Out of a plain container.
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  // A new widget carries a floating reference and this box gets no parent, so the test takes
  // ownership itself and gives it up at the end.
  g_object_ref_sink(box);
  gtk_container_add(GTK_CONTAINER(box), view.widget());
  view.removeFromSuperview();
  EXPECT_EQ(gtk_widget_get_parent(view.widget()), nullptr);
  view.removeFromSuperview();  // held by nothing: nothing happens
  g_object_unref(box);

  // The same view goes back into its window, which shows that taking it out left it usable.
  window->setContentView(&view);
  EXPECT_EQ(gtk_widget_get_toplevel(view.widget()), GTK_WIDGET(window->gtkWindow()));
}

TEST(Screen, PrimaryMonitorGeometry) {
  ASSERT_TRUE(Application::shared().initialize());
  Rect f = screenFrame(), v = screenVisibleFrame();
  EXPECT_GT(f.size.width, 0);
  EXPECT_GT(f.size.height, 0);
  // The two sizes may be equal where no panel or dock takes room on the monitor.
  EXPECT_LE(v.size.width, f.size.width);
  EXPECT_LE(v.size.height, f.size.height);
}

TEST(ReadBackView, AChangeElsewhereInTheWindowLeavesTheViewUnpainted) {
  // A label beside the view changes, as a status line does while the preview is computed: with software GL
  // only the label is painted again, not the view's picture nor the rest of the window.
  ASSERT_TRUE(Application::shared().initialize()) << "needs a display";
  // The view is declared before the paint counters and so outlives them, which matters for the
  // handlers connected below.
  RecordingView view(GLPresentation::ReadBack);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* label = gtk_label_new("ready");
  gtk_box_pack_start(GTK_BOX(box), label, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), view.overlay(), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  gtk_widget_show_all(window);
  int viewPaints = 0, labelPaints = 0;
  // The plus sign turns the lambda into a plain function pointer, so both widgets can share it.
  // Returning FALSE lets the widget go on to draw itself.
  auto count = +[](int* n) -> gboolean {
    ++*n;
    return FALSE;
  };
  g_signal_connect_swapped(view.canvas(), "draw", G_CALLBACK(count), &viewPaints);
  g_signal_connect_swapped(label, "draw", G_CALLBACK(count), &labelPaints);
  ASSERT_TRUE(testsupport::waitFor("the window painted", [&] { return view.hasContext() && viewPaints > 0; }));
  ASSERT_TRUE(view.present(0, 1, 0));
  ASSERT_TRUE(testsupport::waitFor("the frame on the screen", [&](std::string& seen) {
    std::array<guchar, 3> p{};
    if (!synth::screenPixel(view.canvas(), 100, 75, &p)) return false;
    seen = synth::rgbText(p);
    return p[1] > 200 && p[0] < 50;
  }));

  // Taken once the green frame is on the screen, so the paints that brought it there do not count.
  const int viewPaintsBefore = viewPaints;
  // The texts differ in length and one is empty, so the label's wanted size changes as well as its
  // letters, and even that must not repaint the view.
  for (const char* text : {"Segmenting…", "", "Blurring the background…", "Done"}) {
    const int labelPaintsBefore = labelPaints;
    gtk_label_set_text(GTK_LABEL(label), text);
    // Waiting for each paint keeps two changes from merging into one and gives an unwanted paint
    // of the view a chance to be counted.
    EXPECT_TRUE(testsupport::waitFor("the label painted", [&] { return labelPaints > labelPaintsBefore; })) << text;
  }
  EXPECT_EQ(viewPaints, viewPaintsBefore);
  // The canvas can live on with the view after the window is gone, while viewPaints ends first, so
  // its handler is removed by hand.
  g_signal_handlers_disconnect_by_data(view.canvas(), &viewPaints);
  gtk_widget_destroy(window);
}

TEST(ReadBackView, AViewLargerThanGLCanDrawShowsWhatGLMadeOfIt) {
  // Wider than any framebuffer GL makes (its renderbuffer and viewport limits, 16384 in Mesa): GL refuses the
  // view's size, and the view shows the largest framebuffer it does make instead of none at all.
  ASSERT_TRUE(Application::shared().initialize()) << "needs a display";
  RecordingView view(GLPresentation::ReadBack);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_container_add(GTK_CONTAINER(window), view.overlay());
  // 16400 is 16 pixels more than the 16384 that GL draws here, just enough to be refused.
  gtk_widget_set_size_request(view.canvas(), 16400, 120);
  // The view reports the size it really draws on stderr while it gets its context, so capturing
  // starts before the window is shown.
  testing::internal::CaptureStderr();
  gtk_widget_show_all(window);
  const bool realized = testsupport::waitFor("the wide view with a context", [&](std::string& seen) {
    seen = std::to_string(view.pixelWidth()) + " pixels wide";
    return view.hasContext() && view.pixelWidth() >= 16400;
  });
  // Capturing ends before the first ASSERT that could leave the test, so stderr is back to normal
  // even when the wait failed.
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(realized);
  EXPECT_NE(said.find("draws 16384x120"), std::string::npos) << said;
  auto frame = [&] { ASSERT_TRUE(view.present(1, 0, 0)); };
  frame();
  EXPECT_TRUE(testsupport::waitFor("the frame on the screen", [&](std::string& seen) {
    std::array<guchar, 3> p{};
    if (!synth::screenPixel(view.canvas(), 100, 60, &p)) return false;
    seen = synth::rgbText(p);
    return p[0] > 200 && p[1] < 50 && p[2] < 50;
  }));
  // Back to a size GL makes: all of it is drawn again.
  gtk_widget_set_size_request(view.canvas(), 300, 120);
  // The size request above is lowered first, because a window cannot shrink below what its content
  // asks for.
  gtk_window_resize(GTK_WINDOW(window), 300, 120);
  ASSERT_TRUE(testsupport::waitFor("the narrow view", [&] { return view.pixelWidth() == 300; }));
  frame();
  EXPECT_TRUE(testsupport::waitFor("the frame on the screen", [&](std::string& seen) {
    std::array<guchar, 3> p{};
    // 290 of 300 lies close to the right edge, so a picture that fills only part of the width
    // would be noticed.
    if (!synth::screenPixel(view.canvas(), 290, 60, &p)) return false;
    seen = synth::rgbText(p);
    return p[0] > 200 && p[1] < 50 && p[2] < 50;
  }));
  gtk_widget_destroy(window);
}

// Bringing the window forward keeps an alert it holds open in front of it: without a window manager the X server
// stacks the window over its alert, which then blocks the window's input unseen (a start handed a photo brings
// the window forward after the start's alerts showed).
TEST_F(WindowTest, AnAlertTheWindowHoldsOpenStaysInFrontWhenTheWindowComesForward) {
  AlertOptions alert;
  alert.messageText = "An alert";
  // The call returns while the alert is still open and hands back no dialog, so the test looks for
  // it among the toplevel windows.
  showAlert(alert, window->gtkWindow());
  GtkWindow* dialog = nullptr;
  ASSERT_TRUE(testsupport::waitFor("the alert on screen", [&] {
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l; l = l->next)
      if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_mapped(GTK_WIDGET(l->data))) dialog = GTK_WINDOW(l->data);
    // Only the list is freed. The dialog found in it belongs to GTK and stays valid until it is
    // destroyed at the end.
    g_list_free(all);
    return dialog != nullptr;
  }));
  const auto stackedAbove = [&] {
    return synth::stackedAbove(GTK_WIDGET(dialog), GTK_WIDGET(window->gtkWindow()));
  };
  // Confirms the order before the window is raised, so the second wait tests the raising and not a
  // late alert.
  ASSERT_TRUE(testsupport::waitFor("the alert over the window", stackedAbove));
  window->makeKeyAndOrderFront();
  synth::flush();
  EXPECT_TRUE(testsupport::waitFor("the alert over the window it came forward", stackedAbove));
  // The alert is closed here, before TearDown takes away the window that holds it open.
  gtk_widget_destroy(GTK_WIDGET(dialog));
}
