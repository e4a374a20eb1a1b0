// The editor's forms and panels take the configured form colour as their background; this is
// the one place a widget is given it.
#pragma once

class QWidget;

// Paints `widget`'s background in TaloPublic::FormColor.
void FillWithFormColor(QWidget* widget);
