/*
 * Turns on GTK's own wrapping for a label, splitting a word only when it cannot fit on a line.
 */
#include "core/WrappingLabel.h"

#include <wx/stattext.h>

#include <gtk/gtk.h>

void WrapLabelAtItsWidth(wxStaticText& label)
{
    GtkWidget* widget = label.GetHandle();
    if (!widget || !GTK_IS_LABEL(widget))
        return;
    gtk_label_set_line_wrap(GTK_LABEL(widget), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(widget), PANGO_WRAP_WORD_CHAR);
}
