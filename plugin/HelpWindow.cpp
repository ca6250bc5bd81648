/*
 * Builds the tutorial window and holds it off screen until its page can be seen. The constructor
 * lays out the views and starts the load; pageLoaded takes the outcome and replaces a failed page
 * with a built-in message, whose own load comes back through the same handler. runModal has the
 * window shown at once if the page is ready, and otherwise leaves that to showOnce, called by the
 * load or by a timer, whichever comes first. The Close button, the close box and Escape all meet
 * in closeHelpWindow, which ends the modal run.
 */
#include "plugin/HelpWindow.h"

#include <cairo.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include "kits/appkit/Application.h"
#include "kits/appkit/CheckBox.h"
#include "kits/appkit/Event.h"
#include "kits/appkit/Folders.h"
#include "kits/appkit/ImageView.h"
#include "kits/appkit/Timer.h"
#include "kits/appkit/UserDefaults.h"
#include "kits/appkit/View.h"
#include "kits/appkit/WebView.h"
#include "plugin/MyTitleView1.h"

namespace plugin {

namespace {

// The bottom bar: grey 0.2 with its two lower corners rounded (radius 4).
std::shared_ptr<appkit::Image> barImage(int w, int h) {
  auto image = std::make_shared<appkit::Image>(w, h);
  cairo_t* cr = image->createContext();
  const double r = 4;
  cairo_move_to(cr, 0, 0);
  cairo_line_to(cr, w, 0);
  // Angles 0 to pi/2 trace the lower right corner, as y grows downwards. cairo_arc first draws a
  // line from the current point to the start of its arc, which supplies the right side here and
  // the bottom edge in the next call.
  cairo_arc(cr, w - r, h - r, r, 0, M_PI / 2);
  cairo_arc(cr, r, h - r, r, M_PI / 2, M_PI);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
  cairo_fill(cr);
  cairo_destroy(cr);
  return image;
}

}  // namespace

std::string HelpWindow::tutorialPage() { return appkit::resourcePath("index.html", "", "plugin/help"); }

HelpWindow::HelpWindow(const appkit::Rect& contentRect, unsigned style, appkit::UserDefaults* defaults,
                       const std::string& page)
    : appkit::Window(contentRect, style, "Quellane Tutorial"),
      defaults_(defaults ? defaults : &appkit::UserDefaults::standard()) {
  const double w = contentRect.size.width, h = contentRect.size.height;
  content_ = std::make_unique<appkit::View>(appkit::Rect(0, 0, w, h));
  content_->setName("HelpWindow");
  web_ = std::make_unique<appkit::WebView>(appkit::Rect(0, kBarHeight, w, std::max(0.0, h - kBarHeight)));
  web_->setName("HelpWebView");
  web_->setBackgroundColor(0x2b / 255.0, 0x2b / 255.0, 0x2b / 255.0);  // the page's own, shown while it loads
  bar_ = std::make_unique<appkit::ImageView>(appkit::Rect(0, 0, w, kBarHeight));
  bar_->setImage(barImage(static_cast<int>(std::max(1.0, w)), static_cast<int>(kBarHeight)));
  bar_->setImageScaling(appkit::ImageScaling::AxesIndependently);
  check_ = std::make_unique<appkit::CheckBox>(appkit::Rect(32, 0, 400, kBarHeight));
  check_->setName("HelpCheckBox");
  check_->setTitle(" Don't show this on startup");
  check_->setTitleColor(1, 1, 1);
  check_->setState(0);
  check_->setAction([this](appkit::Button& b) { setHideHelpWindow(b.state() == 1); });
  close_ = std::make_unique<appkit::Button>(appkit::Rect(w - 105, 5, 60, 28));
  close_->setName("HelpCloseButton");
  close_->setBordered(false);
  close_->setImage(appkit::Image::named("mat-close.png"));
  close_->setTitle("Close");
  close_->setTitleColor(1, 1, 1);
  close_->setImagePosition(appkit::ImagePosition::ImageOverlaps);
  close_->setImageScaling(appkit::ImageScaling::AxesIndependently);
  close_->setAction([this](appkit::Button&) { closeHelpWindow(); });
  content_->addSubview(web_.get());
  content_->addSubview(bar_.get());
  content_->addSubview(check_.get());
  content_->addSubview(close_.get());
  setContentView(content_.get());
  setCloseHandler([this] { closeHelpWindow(); });
  if (style & appkit::kWindowTitled) {
    // Our own title bar along the top in place of the toolkit's; its close box closes the window as the
    // toolkit's did, and dragging it moves the window.
    const double t = std::min(h, MyTitleView1::kHeight);
    gtk_window_set_decorated(gtkWindow(), FALSE);
    title_ = std::make_unique<MyTitleView1>(appkit::Rect(0, h - t, w, t));
    title_->setWindowTitle("Quellane Tutorial");
    title_->setCloseAction([this] { closeHelpWindow(); });
    // The page gives up the strip the title bar takes; max keeps a very low window from giving it
    // a negative height.
    web_->setFrame(appkit::Rect(0, kBarHeight, w, std::max(0.0, h - kBarHeight - t)));
    content_->addSubview(title_.get());
  }
  // Set before either branch below, so that the outcome of the load is not missed. An empty page
  // name goes straight to the fallback message.
  web_->setLoadHandler([this](bool ok) { pageLoaded(ok); });
  if (page.empty()) {
    pageLoaded(false);
  } else {
    web_->loadFile(page);
  }
}

HelpWindow::~HelpWindow() {
  // The views were linked by raw pointer, and the members are destroyed before the base class. So
  // the window lets go of content_ first, and content_ then lets go of its children, which are
  // destroyed before it.
  setContentView(nullptr);
  if (title_) title_->removeFromSuperview();
  for (appkit::View* v : {static_cast<appkit::View*>(web_.get()), static_cast<appkit::View*>(bar_.get()),
                          static_cast<appkit::View*>(check_.get()), static_cast<appkit::View*>(close_.get())}) {
    v->removeFromSuperview();
  }
}

void HelpWindow::runModal() {
  waitingToShow_ = !pageReady_;
  if (waitingToShow_) {
    pageWait_ = appkit::Timer::schedule(kPageWaitSeconds, false, [this](appkit::Timer&) { showOnce(); });
  }
  appkit::Application::shared().runModalForWindow(*this, pageReady_);
  waitingToShow_ = false;
  // The timer's callback captures this, so it must not fire after the run, when the window may be
  // gone.
  if (pageWait_) pageWait_->invalidate();
}

void HelpWindow::pageLoaded(bool ok) {
  // fellBack_ allows the message one try: if that fails to load too, the window counts as ready
  // instead of loading it again without end.
  if (!ok && !fellBack_) {
    // Said in the page's own colours, in place of the toolkit's error page or an empty box.
    fellBack_ = true;
    web_->loadHTML(
        "<html><body style='background:#2b2b2b;color:#e8e8e8;font-family:sans-serif;padding:24px 40px'>"
        "<h1 style='font-size:22px;font-weight:normal'>The tutorial could not be shown.</h1>"
        "<p>Its page is missing from the program's resources, could not be read, or cannot be drawn on this "
        "computer.</p></body></html>");
    return;
  }
  pageReady_ = true;
  showOnce();
}

void HelpWindow::showOnce() {
  // The page and the timer can both get here. The first clears the flag and the later one does
  // nothing, as does a page that loads before runModal is called.
  if (!waitingToShow_) return;
  waitingToShow_ = false;
  appkit::Application::shared().showModalWindow(*this);
}

void HelpWindow::closeHelpWindow() {
  waitingToShow_ = false;  // closed before its page came: it never shows
  orderOut();
  appkit::Application::shared().stopModal();
}

void HelpWindow::keyDown(const appkit::Event& event) {
  if (event.keyCode == appkit::kKeyCodeEscape) {
    closeHelpWindow();
    return;
  }
  appkit::Window::keyDown(event);
}

void HelpWindow::hideCheckButton(bool hide) { check_->setHidden(hide); }

void HelpWindow::setHideHelpWindow(bool on) { defaults_->setBool(kHideKey, on); }

}  // namespace plugin
