"""The dashboard's layout in the real program through WebKit's WebDriver: at the window's smallest
size (820x560) and at a common laptop size (1060x720), in each language, no control's text is cut
and the page never scrolls sideways, in the main view, with the X-Ray drawer, with the
confirmation dialog and in the settings view; and the language buttons keep their place when the
language changes.

Usage: page_fit_test.py HOST WEBDRIVER, under with_display.sh (a virtual display and a session bus).
"""

import json
import sys
import unittest

import desktop_harness as h
from page_screens import sample_report
from webdriver_test import ELEMENT_KEY, PageActions, ProgramSession, show_report

HOST = None
DRIVER = None
SIZES = [(820, 560), (1060, 720)]
LANGUAGES = [("PT", "pt-BR"), ("EN", "en"), ("ES", "es")]

# Every place on the page where a text is cut or the page scrolls sideways, as readable lines.
# A control's text is cut when an element inside it (or the control itself) is wider inside than
# its box, when it reaches past an ancestor that clips it, or, for a select and for an empty
# input's placeholder, when the shown text is wider than the room inside the field. A text cut
# short that carries its whole self as a tooltip (a path, a name from the report) is allowed.
FIND_CUTS = r"""
const found = [];
const describe = (e) => (e.getAttribute('data-testid') || e.getAttribute('data-tab') ||
  e.getAttribute('data-preset') || e.getAttribute('aria-label') || e.className || e.tagName) +
  ' "' + (e.textContent || e.placeholder || '').trim().slice(0, 70) + '"';
const shown = (e) => {
  const box = e.getBoundingClientRect();
  return box.width > 0 && box.height > 0 && getComputedStyle(e).visibility !== 'hidden';
};
const canvas = document.createElement('canvas').getContext('2d');
const textWidth = (text, style) => {
  canvas.font = style.font;
  return canvas.measureText(text).width;
};
const room = (e, style) => e.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
const tooltipHolds = (e) => {
  const holder = e.closest('[title]');
  return !!holder && holder.title.includes(e.textContent.trim());
};
const clipped = (e) => {
  const box = e.getBoundingClientRect();
  for (let a = e.parentElement; a; a = a.parentElement) {
    const style = getComputedStyle(a);
    if (style.overflowX === 'visible' && style.overflowY === 'visible') continue;
    const outer = a.getBoundingClientRect();
    if (box.left < outer.left - 1 || box.right > outer.right + 1) return true;
  }
  return box.left < -1 || box.right > window.innerWidth + 1;
};
const controls = document.querySelectorAll(
  'button, select, input[placeholder], [role=tab], .hint, .metric-label, .app-card-label');
for (const control of controls) {
  if (!shown(control)) continue;
  if (control.closest('.item-row, .live-row') && !control.matches('button')) continue;
  if (clipped(control)) { found.push('clipped: ' + describe(control)); continue; }
  const style = getComputedStyle(control);
  if (control.tagName === 'SELECT') {
    const text = control.selectedOptions.length ? control.selectedOptions[0].textContent : '';
    if (textWidth(text, style) > room(control, style) + 0.5) found.push('select: ' + describe(control) + ' shows "' + text + '"');
    continue;
  }
  if (control.tagName === 'INPUT') {
    if (control.value === '' && textWidth(control.placeholder, style) > room(control, style) + 0.5) found.push('placeholder: ' + describe(control));
    continue;
  }
  for (const e of [control, ...control.querySelectorAll('*')]) {
    if (!shown(e) || e.tagName === 'svg' || e.closest('svg')) continue;
    if (e.scrollWidth > e.clientWidth + 0.5 && e.clientWidth > 0 && !tooltipHolds(e)) {
      found.push('cut: ' + describe(e));
      break;
    }
  }
}
for (const e of document.querySelectorAll('*')) {
  const style = getComputedStyle(e);
  if ((style.overflowX === 'auto' || style.overflowX === 'scroll') && e.scrollWidth > e.clientWidth + 0.5) {
    found.push('scrolls sideways: ' + describe(e));
  }
}
const page = document.scrollingElement;
if (page.scrollWidth > page.clientWidth) found.push('the page scrolls sideways');
return found;
"""

LANGUAGE_BUTTONS = ("return [...document.querySelectorAll('.lang-btn')].map(b => {"
                    " const r = b.getBoundingClientRect();"
                    " return [b.textContent, Math.round(r.left), Math.round(r.top), Math.round(r.width)]; });")


class PageFitTest(PageActions, unittest.TestCase):
    """One session with a sample report handed to the page (no scans of the program's own)."""

    @classmethod
    def setUpClass(cls):
        cls.home = h.FixtureHome()
        cls.session = None
        try:
            cls.session = ProgramSession(DRIVER, HOST, cls.home.env(), hold_scans=True)
            cls.driver = cls.session.driver
            h.wait_until("the page", lambda: cls.driver.script(
                "return !!document.querySelector('[data-testid=settings-button]');"))
            cls.report = sample_report()
            cls.report["scannedAtEpoch"] = int(cls.driver.script("return Math.floor(Date.now() / 1000) - 300;"))
            cls.driver.script(
                "window.__scanEvents = 0;"
                "const deliver = window.__quillmereEvent;"
                "window.__quillmereEvent = (name, payload) => {"
                " if (name === 'scan-updated') window.__scanEvents += 1;"
                " deliver(name, payload); }; return null;")
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        if getattr(cls, "session", None):
            cls.session.close()
        cls.home.close()

    def resize(self, width, height):
        self.driver.call("POST", "/window/rect", {"width": width, "height": height})
        h.wait_until("the window at %dx%d" % (width, height),
                     lambda: self.js("return [innerWidth, innerHeight];") == [width, height])

    def press_language(self, button, show_sample=True):
        """Clicks a language button as a user does; once the settings are there the page takes
        the language at once, and its save runs a scan whose (empty) report is replaced by the
        sample report again when `show_sample` (the main view only). Returns the buttons' places
        right after the click."""
        events = self.js("return window.__scanEvents;")
        code = dict(LANGUAGES)[button]
        h.wait_until("the page in " + code, lambda: (self.click_language(button) or True) and
                     self.js("return document.documentElement.lang;") == code)
        places = self.js(LANGUAGE_BUTTONS)
        h.wait_until("the scan after the save", lambda: self.js("return window.__scanEvents;") > events,
                     timeout=60)
        if show_sample:
            show_report(self.driver, self.report)
        return places

    def click_language(self, button):
        found = self.driver.call("POST", "/element", {
            "using": "xpath", "value": "//button[contains(@class, 'lang-btn')][.='%s']" % button})
        self.driver.call("POST", "/element/%s/click" % found[ELEMENT_KEY], {})

    def press_escape(self):
        self.js("document.activeElement.dispatchEvent(new KeyboardEvent('keydown',"
                " {key: 'Escape', bubbles: true, cancelable: true})); return null;")

    def settle(self):
        self.driver.async_script("const done = arguments[arguments.length - 1];"
                                 "requestAnimationFrame(() => requestAnimationFrame(() => done(true)));")

    def cuts(self):
        self.settle()
        return self.js(FIND_CUTS)

    def open_settings(self):
        self.click("[data-testid=settings-button]")
        h.wait_until("the settings view", lambda: self.js(
            "return !!document.querySelector('[data-testid=settings-view]');"))

    def close_settings(self):
        self.click("[data-testid=settings-cancel]")
        h.wait_until("the main view", lambda: self.js(
            "return !document.querySelector('[data-testid=settings-view]');"))

    def test_no_text_is_cut_and_nothing_scrolls_sideways(self):
        found = []
        for button, code in LANGUAGES:
            self.press_language(button)
            for width, height in SIZES:
                where = "%s %dx%d" % (code, width, height)
                self.resize(width, height)
                found += ["%s, main view: %s" % (where, cut) for cut in self.cuts()]
                # The permanent mode has the longest text of the mode list.
                self.js("const s = document.querySelector('.bottom-left select'); s.value = 'permanent';"
                        "s.dispatchEvent(new Event('change', {bubbles: true})); return null;")
                self.js("document.querySelector('[data-preset=recommended]').click(); return null;")
                found += ["%s, permanent mode and a selection: %s" % (where, cut) for cut in self.cuts()]
                self.js("document.querySelector('[data-item-id=wt-cart]').click(); return null;")
                h.wait_until("the drawer", lambda: self.js("return !!document.querySelector('[data-testid=xray]');"))
                found += ["%s, X-Ray: %s" % (where, cut) for cut in self.cuts()]
                self.click("[data-testid=clean-button]")
                h.wait_until("the dialog", lambda: self.js("return !!document.querySelector('.modal');"))
                found += ["%s, confirmation: %s" % (where, cut) for cut in self.cuts()]
                self.press_escape()
                h.wait_until("the dialog to close", lambda: not self.js("return !!document.querySelector('.modal');"))
                self.press_escape()
                h.wait_until("the drawer to close", lambda: not self.js(
                    "return !!document.querySelector('[data-testid=xray]');"))
                self.click("[data-testid=clear-selection]")
                self.js("const s = document.querySelector('.bottom-left select'); s.value = 'recycle_bin';"
                        "s.dispatchEvent(new Event('change', {bubbles: true})); return null;")
                self.open_settings()
                found += ["%s, settings: %s" % (where, cut) for cut in self.cuts()]
                self.js("document.querySelector('[data-testid=update-row]').scrollIntoView(); return null;")
                found += ["%s, settings further down: %s" % (where, cut) for cut in self.cuts()]
                self.close_settings()
        self.assertEqual(found, [], "\n" + "\n".join(found))

    def test_language_buttons_keep_their_place(self):
        # Each size, in the main view and in the settings view: every language in turn.
        for width, height in SIZES + [(1300, 860)]:
            self.resize(width, height)
            for view in ["main", "settings"]:
                if view == "settings":
                    self.open_settings()
                places = [self.press_language(button, show_sample=view == "main")
                          for button in ["PT", "EN", "ES", "PT"]]
                self.settle()
                places.append(self.js(LANGUAGE_BUTTONS))
                for later in places[1:]:
                    self.assertEqual(later, places[0], "%dx%d, %s view" % (width, height, view))
                if view == "settings":
                    self.close_settings()


if __name__ == "__main__":
    HOST, DRIVER = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
