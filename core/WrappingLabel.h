#pragma once
// A label that breaks its text into lines at the width it is given, leaving its text as set: a
// status line of fixed size (wxST_NO_AUTORESIZE) that takes texts of any length. wxStaticText::Wrap
// would put line breaks into the text itself.
class wxStaticText;

void WrapLabelAtItsWidth(wxStaticText& label);
