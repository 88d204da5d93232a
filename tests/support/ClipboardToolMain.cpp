// A clipboard tool for the program tests, as a desktop's clipboard manager or another program
// would be: takes the desktop's clipboard with the text of its one argument, prints "ready", and
// hands the text to whoever asks until another program takes the clipboard or two minutes pass.
// It opens no window, so the window that has the keyboard keeps it.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>

namespace {

void GiveText(GtkClipboard*, GtkSelectionData* selection, guint, gpointer text)
{
    gtk_selection_data_set_text(selection, static_cast<const char*>(text), -1);
}

void LoseClipboard(GtkClipboard*, gpointer)
{
    gtk_main_quit();
}

gboolean GiveUp(gpointer)
{
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || !gtk_init_check(nullptr, nullptr))
        return 2;
    GtkTargetList* list = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add_text_targets(list, 0);
    gint count = 0;
    GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    const bool taken = gtk_clipboard_set_with_data(clipboard, targets, static_cast<guint>(count), GiveText,
                                                   LoseClipboard, argv[1]);
    gtk_target_table_free(targets, count);
    gtk_target_list_unref(list);
    if (!taken)
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    g_timeout_add_seconds(120, GiveUp, nullptr);
    gtk_main();
    return 0;
}
