// Another program's drag source, for window tests that drop onto the window:
//
//   virelka-drag-source X Y TARGET DATA [TARGET DATA ...]
//
// shows a 200 by 200 window titled "izvor" at X, Y whose whole area can be
// dragged with the first button, offering each TARGET (a type such as
// text/uri-list) with its DATA. text/x-moz-url is offered in UTF-16, as
// browsers offer it; every other type as the bytes given. Once the window
// is mapped it prints "shown <window>" (its X id in decimal), so that a
// test moves the pointer onto this very window. Once the drag has
// begun it prints "over <window>" each time the window the drag would drop
// onto changes (its X id in decimal, or 0 for none), so that a test can
// release the button over the window it means; when the drag ends it prints
// "dropped" or "not dropped" and the program ends.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Offer {
  std::string target;
  std::string data;
};

std::vector<Offer> offers;
bool failed = false;
GdkDragContext* dragging = nullptr;
unsigned long over = 0;

void on_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint info, guint, gpointer) {
  const Offer& offer = offers.at(info);
  GdkAtom type = gdk_atom_intern(offer.target.c_str(), FALSE);
  if (offer.target == "text/x-moz-url") {
    glong units = 0;
    gunichar2* text = g_utf8_to_utf16(offer.data.c_str(), -1, nullptr, &units, nullptr);
    gtk_selection_data_set(selection, type, 16, reinterpret_cast<const guchar*>(text), static_cast<gint>(units * 2));
    g_free(text);
    return;
  }
  gtk_selection_data_set(selection, type, 8, reinterpret_cast<const guchar*>(offer.data.data()),
                         static_cast<gint>(offer.data.size()));
}

// The window under the drag as the drag's own state holds it, read on every
// turn of a short timeout while the drag lasts.
gboolean watch_destination(gpointer) {
  if (!dragging) return G_SOURCE_REMOVE;
  GdkWindow* dest = gdk_drag_context_get_dest_window(dragging);
  const unsigned long now = dest && GDK_IS_X11_WINDOW(dest) ? GDK_WINDOW_XID(dest) : 0;
  if (now != over) {
    over = now;
    std::printf("over %lu\n", over);
    std::fflush(stdout);
  }
  return G_SOURCE_CONTINUE;
}

void on_drag_begin(GtkWidget*, GdkDragContext* context, gpointer) {
  dragging = context;
  std::printf("over 0\n");
  std::fflush(stdout);
  g_timeout_add(10, watch_destination, nullptr);
}

// A drop the destination refused (or that found no destination) fails;
// returning TRUE leaves out GTK's animation of the drag flying back.
gboolean on_drag_failed(GtkWidget*, GdkDragContext*, GtkDragResult, gpointer) {
  failed = true;
  return TRUE;
}

gboolean on_map(GtkWidget* window, GdkEvent*, gpointer) {
  std::printf("shown %lu\n", static_cast<unsigned long>(GDK_WINDOW_XID(gtk_widget_get_window(window))));
  std::fflush(stdout);
  return FALSE;
}

void on_drag_end(GtkWidget*, GdkDragContext*, gpointer) {
  dragging = nullptr;
  std::printf("%s\n", failed ? "not dropped" : "dropped");
  std::fflush(stdout);
  gtk_main_quit();
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 5 || (argc - 3) % 2) {
    std::fprintf(stderr, "usage: %s X Y TARGET DATA [TARGET DATA ...]\n", argv[0]);
    return 2;
  }
  std::vector<GtkTargetEntry> targets;
  for (int i = 3; i + 1 < argc; i += 2) offers.push_back({argv[i], argv[i + 1]});
  for (std::size_t i = 0; i < offers.size(); ++i) {
    targets.push_back({const_cast<gchar*>(offers[i].target.c_str()), 0, static_cast<guint>(i)});
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "izvor");
  gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
  gtk_window_move(GTK_WINDOW(window), std::atoi(argv[1]), std::atoi(argv[2]));
  GtkWidget* area = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(area), gtk_label_new("vuci"));
  gtk_container_add(GTK_CONTAINER(window), area);
  gtk_drag_source_set(area, GDK_BUTTON1_MASK, targets.data(), static_cast<gint>(targets.size()),
                      static_cast<GdkDragAction>(GDK_ACTION_COPY | GDK_ACTION_MOVE | GDK_ACTION_LINK));
  g_signal_connect(area, "drag-begin", G_CALLBACK(on_drag_begin), nullptr);
  g_signal_connect(area, "drag-data-get", G_CALLBACK(on_data_get), nullptr);
  g_signal_connect(area, "drag-failed", G_CALLBACK(on_drag_failed), nullptr);
  g_signal_connect(area, "drag-end", G_CALLBACK(on_drag_end), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect(window, "map-event", G_CALLBACK(on_map), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
