/*
 * Builds the application Context from the embedded assets and checks what it holds: identity and
 * package data, the main window's settings, the window icon's pixels and its PNG copy, how icons
 * compare, page scripts and asset operations, whether builds repeat exactly, and the security,
 * build and packaging settings. Each test calls context() for its own fresh build, so a test that
 * changes its copy leaves the others untouched. The icon tests read the same 16×16 RGBA byte
 * layout both from the embedded table and from the decoded PNG file.
 */
#include "context.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "embedded_assets.hpp"
#include "icon.hpp"

namespace {

// Builds a new Context on every call. EveryBuildHasTheSameContents depends on this to compare two
// separate builds, and it also resets its changed copy by calling this again.
orven::Context context() { return virelka::build_context(virelka::embedded_assets()); }

TEST(Context, IdentityAndPackageInformation) {
  const orven::Context c = context();
  EXPECT_EQ(c.config.product_name, "Virelka - Quillane");
  EXPECT_EQ(c.config.version, "1.0.0");

  // The identifier must be exactly 43 characters of lower-case letters and dots. With at least two
  // dots, none at either end and no two in a row, it splits into three or more non-empty parts.
  const std::string& id = c.config.identifier;
  EXPECT_EQ(id.size(), 43u);
  EXPECT_GE(std::count(id.begin(), id.end(), '.'), 2);
  EXPECT_TRUE(std::all_of(id.begin(), id.end(), [](char ch) { return std::islower(ch) || ch == '.'; })) << id;
  EXPECT_NE(id.front(), '.');
  EXPECT_NE(id.back(), '.');
  EXPECT_EQ(id.find(".."), std::string::npos);

  // The package version is 1.0.0 with empty pre-release and build lists, so it matches the
  // config's "1.0.0" string.
  EXPECT_EQ(c.package.version, (orven::SemVer{1, 0, 0, {}, {}}));
  ASSERT_EQ(c.config.app.windows.size(), 1u);
  // The package name comes from the single window's title, so this comparison is only made after
  // the size check above it passes.
  EXPECT_EQ(c.package.name, c.config.app.windows[0].title);
  EXPECT_EQ(c.package.description, "Virelka");
  // Only the shape of the authors field is checked: it starts with "Quillane <" and ends with '>'.
  // The text between the brackets is not checked.
  EXPECT_EQ(c.package.authors.substr(0, 10), "Quillane <");
  EXPECT_EQ(c.package.authors.back(), '>');
}

TEST(Context, MainWindowRecord) {
  const orven::WindowConfig w = context().config.app.windows.at(0);
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "Virelka - Quillane");
  EXPECT_EQ(w.width, 1440);
  EXPECT_EQ(w.height, 900);
  EXPECT_EQ(w.min_width, 1050);
  EXPECT_EQ(w.min_height, 720);
  // Maximum sizes and positions are unset optionals, so a single false check covers all four.
  EXPECT_FALSE(w.max_width || w.max_height || w.x || w.y);
  // Each row pairs a setting's name with its value and the value it should have, so a failing flag
  // shows up by name in the loop's message.
  const struct {
    const char* setting;
    bool value, expected;
  } flags[] = {
      {"create", w.create, true},
      {"center", w.center, false},
      {"resizable", w.resizable, true},
      {"maximizable", w.maximizable, true},
      {"minimizable", w.minimizable, true},
      {"closable", w.closable, true},
      {"fullscreen", w.fullscreen, false},
      {"maximized", w.maximized, false},
      {"focus", w.focus, true},
      {"focusable", w.focusable, true},
      {"visible", w.visible, true},
      {"decorations", w.decorations, true},
      {"transparent", w.transparent, false},
      {"always_on_top", w.always_on_top, false},
      {"always_on_bottom", w.always_on_bottom, false},
      {"visible_on_all_workspaces", w.visible_on_all_workspaces, false},
      {"skip_taskbar", w.skip_taskbar, false},
      {"drag_drop", w.drag_drop, true},
      {"incognito", w.incognito, false},
      {"javascript_disabled", w.javascript_disabled, false},
  };
  for (const auto& f : flags) EXPECT_EQ(f.value, f.expected) << f.setting;
}

struct Rgba {
  int r, g, b, a;
};
// Reads pixel (x, y) from a 16-pixel-wide RGBA buffer at byte offset (y*16 + x)*4. For example,
// (5, 0) is at byte 20 and (7, 8) is at byte (128 + 7)*4 = 540.
Rgba pixel(const unsigned char* rgba, int x, int y) {
  const unsigned char* p = rgba + (y * 16 + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST(Context, DefaultWindowIcon) {
  const orven::Context c = context();
  ASSERT_TRUE(c.default_window_icon.has_value());
  const orven::Icon icon = *c.default_window_icon;
  EXPECT_EQ(icon.width, 16u);
  EXPECT_EQ(icon.height, 16u);
  // The pointers are compared, not the bytes, so this checks that the icon points at the embedded
  // table itself rather than at a copy.
  EXPECT_EQ(icon.rgba, virelka::kWindowIcon.data());  // referred to in place
  // 1024 bytes is 16 × 16 pixels × 4 channels, so the table holds exactly the icon.
  EXPECT_EQ(virelka::kWindowIcon.size(), 1024u);

  // Every pixel must be nearly opaque, with blue above green above red and blue at least 228. Each
  // pixel must also equal its left-right mirror: column x pairs with 15 - x, so 0 pairs with 15
  // and 7 pairs with 8.
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const Rgba p = pixel(icon.rgba, x, y), mirrored = pixel(icon.rgba, 15 - x, y);
      EXPECT_GE(p.a, 234) << x << ',' << y;
      EXPECT_TRUE(p.b > p.g && p.g > p.r && p.b >= 228) << "not a shade of the blue at " << x << ',' << y;
      EXPECT_EQ(std::tie(p.r, p.g, p.b, p.a), std::tie(mirrored.r, mirrored.g, mirrored.b, mirrored.a))
          << "not symmetric at " << x << ',' << y;
    }
  }
  // The background and centre pixels must be the same exact colour. The centre's alpha is left
  // out, so only the background has to be fully opaque.
  const Rgba ground = pixel(icon.rgba, 5, 0), centre = pixel(icon.rgba, 7, 8);
  EXPECT_EQ(std::tie(ground.r, ground.g, ground.b, ground.a), std::make_tuple(69, 90, 229, 255));
  EXPECT_EQ(std::tie(centre.r, centre.g, centre.b), std::make_tuple(69, 90, 229));
  // The red channel must rise from the background to the frame, then to the inner corner, then to
  // the eye. Only this ordering and the frame's margin of more than 40 are checked, not exact
  // values.
  const Rgba frame = pixel(icon.rgba, 7, 1), inner_corner = pixel(icon.rgba, 2, 2), eye = pixel(icon.rgba, 6, 6);
  EXPECT_GT(frame.r, ground.r + 40);
  EXPECT_GT(inner_corner.r, frame.r);
  EXPECT_GT(eye.r, inner_corner.r);
}

// Icons are equal when their sizes and the pixel bytes they have are equal;
// pixels that are absent are never read.
TEST(Context, IconEquality) {
  const unsigned char* pixels = virelka::kWindowIcon.data();
  const std::vector<unsigned char> copy(virelka::kWindowIcon.begin(), virelka::kWindowIcon.end());
  std::vector<unsigned char> changed = copy;
  // Flipping the lowest bit of the last byte gives a buffer that differs from the copy in exactly
  // one byte.
  changed.back() ^= 1;
  const struct {
    orven::Icon a, b;
    bool equal;
    const char* what;
  } cases[] = {
      {{pixels, 16, 16}, {pixels, 16, 16}, true, "the same pixels"},
      {{pixels, 16, 16}, {copy.data(), 16, 16}, true, "the same bytes elsewhere"},
      {{pixels, 16, 16}, {changed.data(), 16, 16}, false, "the last byte differs"},
      {{pixels, 16, 16}, {pixels, 16, 8}, false, "another height"},
      {{pixels, 16, 16}, {pixels, 8, 32}, false, "another shape with as many bytes"},
      {{nullptr, 16, 16}, {nullptr, 16, 16}, true, "no pixels on either"},
      {{nullptr, 16, 16}, {pixels, 16, 16}, false, "pixels on one only"},
      {{nullptr, 16, 16}, {nullptr, 16, 8}, false, "no pixels, other sizes"},
      {{nullptr, 0, 0}, {pixels, 0, 0}, true, "no pixels to compare"},
      {{nullptr, 16, 0}, {copy.data(), 16, 0}, true, "no rows to compare"},
  };
  // Each case is checked in both orders, so operator== must give the same answer whichever icon is
  // on the left.
  for (const auto& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.what;
    EXPECT_EQ(c.b == c.a, c.equal) << c.what;
  }
}

// The committed icon.png is the window icon scaled up without smoothing.
TEST(Context, IconFileShowsTheWindowIcon) {
  GError* error = nullptr;
  // VIRELKA_ICON_PNG is a path macro defined outside this file. The error message is printed only
  // when loading fails and sets an error.
  GdkPixbuf* png = gdk_pixbuf_new_from_file(VIRELKA_ICON_PNG, &error);
  ASSERT_NE(png, nullptr) << (error ? error->message : "");
  ASSERT_TRUE(gdk_pixbuf_get_has_alpha(png));
  // The file's size must be a whole multiple of 16 in both directions. For a 256-pixel-wide file
  // the scale is 16, and the height must then be 256.
  const int scale = gdk_pixbuf_get_width(png) / 16;
  ASSERT_EQ(gdk_pixbuf_get_height(png), 16 * scale);
  const int stride = gdk_pixbuf_get_rowstride(png);
  const unsigned char* pixels = gdk_pixbuf_read_pixels(png);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      // Samples the middle of each scale × scale block, so an unsmoothed scale-up gives exactly
      // the source pixel there. Rows are stepped by the rowstride because rows may be padded, and
      // each pixel takes 4 bytes because alpha is present.
      const unsigned char* p = pixels + (y * scale + scale / 2) * stride + (x * scale + scale / 2) * 4;
      const unsigned char* q = virelka::kWindowIcon.data() + (y * 16 + x) * 4;
      EXPECT_TRUE(std::equal(p, p + 4, q)) << x << ',' << y;
    }
  }
  g_object_unref(png);
}

TEST(Context, PageScriptsAndAssetOperations) {
  orven::Context c = context();
  ASSERT_EQ(c.page_scripts.size(), 1u);
  // The only page script is the global interface script, which matches global_interface being true
  // in the settings test.
  EXPECT_EQ(c.page_scripts[0], orven::global_interface_script());

  // Reading "/index.html" before and after setup() must give the same content, so setup does not
  // change what the asset returns.
  const auto before = c.assets->get("/index.html");
  c.assets->setup();
  const auto after = c.assets->get("/index.html");
  ASSERT_TRUE(before && after);
  EXPECT_EQ(*before, *after);
  EXPECT_EQ(c.assets->iterate().size(), 1u);
  EXPECT_TRUE(c.assets->csp_hashes("/index.html").empty());
}

TEST(Context, EveryBuildHasTheSameContents) {
  const orven::Context a = context(), b = context();
  EXPECT_TRUE(orven::same_contents(a, b));
  // The page data of two separate builds is at the same address, so each build points at the
  // embedded bytes rather than copying them.
  EXPECT_EQ(a.assets->iterate()[0].second.data, b.assets->iterate()[0].second.data);  // the page stays in place
  EXPECT_FALSE(a.extra_bytes);

  // same_contents looks at every part: a change anywhere tells them apart.
  orven::Context c = context();
  // Each change below is made to a freshly built context, so exactly one part differs from a when
  // same_contents is checked.
  c.config.app.windows[0].min_width = 1000;
  EXPECT_FALSE(orven::same_contents(a, c));
  c = context();
  c.config.security.headers.push_back({"X-A", "b"});
  EXPECT_FALSE(orven::same_contents(a, c));
  c = context();
  // An empty vector counts as a change from no extra bytes at all: same_contents tells apart a
  // present-but-empty value from an absent one.
  c.extra_bytes = std::vector<unsigned char>{};
  EXPECT_FALSE(orven::same_contents(a, c));
  c = context();
  c.authority = orven::Authority();
  EXPECT_FALSE(orven::same_contents(a, c));
}

TEST(Context, ApplicationSecurityBuildAndPackagingSettings) {
  const orven::Context c = context();
  const orven::Config& config = c.config;
  EXPECT_FALSE(config.main_binary_name || config.schema);
  EXPECT_FALSE(config.app.tray_icon);
  EXPECT_TRUE(config.app.global_interface);
  EXPECT_FALSE(config.app.macos_private_api);
  EXPECT_FALSE(config.app.gtk_application_id);

  const orven::SecuritySettings& s = config.security;
  EXPECT_FALSE(s.csp || s.dev_csp);
  EXPECT_FALSE(s.freeze_prototype || s.keep_csp_as_written || s.local_file_protocol);
  EXPECT_TRUE(s.local_file_scope.empty() && s.capabilities.empty() && s.headers.empty());
  EXPECT_EQ(s.pattern, orven::BridgePattern::Plain);

  EXPECT_EQ(config.build.page_folder, "../src");
  EXPECT_FALSE(config.build.dev_url);
  EXPECT_TRUE(config.build.before_dev.empty() && config.build.before_build.empty() &&
              config.build.before_bundle.empty());

  const orven::PackagingSettings& p = config.packaging;
  EXPECT_EQ(p.icons, (std::vector<std::string>{"icons/icon.ico", "icons/icon.png"}));
  EXPECT_EQ(p.runtime_install, orven::RuntimeInstall::DownloadBootstrapperSilent);
  EXPECT_FALSE(p.fixed_runtime_folder || p.signing_digest || p.signing_certificate || p.timestamp_server ||
               p.signing_command);
  EXPECT_FALSE(p.timestamp_rfc3161);
  EXPECT_TRUE(p.allow_downgrades);
  // The five packaging values are compared together as one tuple, so a failure prints all of them
  // at once.
  EXPECT_EQ(std::tie(p.rpm_release, p.rpm_epoch, p.macos_minimum, p.ios_minimum, p.android_min_sdk),
            std::make_tuple(std::string("1"), 0u, std::string("10.13"), std::string("14.0"), 24u));
  EXPECT_TRUE(config.plugins.empty());
}

}  // namespace
