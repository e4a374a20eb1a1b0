// Stored colours: a value with its top byte set names a system colour by the index in its low
// byte, as forms and style files keep them. This platform has no system colour scheme, so one fixed table of
// the classic desktop colours stands in; an index outside the table draws black.
#pragma once

#include <QColor>

#include <cstdint>

namespace talo {

// Indexes of the table that the programs name.
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int SystemColorCount = 31;

// The system colour at `index` as 0x00BBGGRR; black outside the table.
uint32_t GetSysColor(int index);
// A plain colour unchanged; a system colour (top byte set) looked up in the table.
uint32_t ColorToRGB(uint32_t color);
// A plain or system colour as Qt draws it.
QColor ToQColor(uint32_t color);

} // namespace talo
