// TTaloLEDImage: the LED counter of the main window. It draws the frame rate (three digits)
// and the play time (minutes and seconds, four digits) into its image with digits cut from a
// strip of 6 × 13 pixel cells, and redraws a place only when its digit changes.
#pragma once

#include "TaloImage.h"

#include <QImage>
#include <QPointer>

#include <array>

class TTaloLEDImage {
public:
    static constexpr int DigitWidth = 6, DigitHeight = 13, DigitTop = 3;

    // Keeps both and brings the image to the front. An image without a picture gets a black
    // one of its size, so the digits still show.
    TTaloLEDImage(TTaloImage* image, const QImage& digits);

    // Copies the cell of (digit mod 10) into the image at (x, 3).
    void DrawDigit(int x, int digit);
    // Hundreds, tens and units of `number` (digits above the hundreds are not shown).
    void ShowFps(int number);
    // Minutes (modulo 100) and seconds.
    void ShowTime(int seconds);
    // What the counter shows: the frame rate, and the time in seconds.
    int ShownFps() const { return fps_[0] * 100 + fps_[1] * 10 + fps_[2]; }
    int ShownTime() const { return (time_[0] * 10 + time_[1]) * 60 + time_[2] * 10 + time_[3]; }

private:
    void ShowDigit(int& shown, int x, int digit);

    QPointer<TTaloImage> image_;
    QImage digits_;
    std::array<int, 3> fps_{};  // hundreds, tens, units shown
    std::array<int, 4> time_{}; // tens of minutes, minutes, tens of seconds, seconds shown
};

// The main window's LED counter, set while it exists.
extern TTaloLEDImage* LedDisplay;
// Shows `milliseconds` as play time on the main window's LED counter, when there is one.
void ShowLedTime(int milliseconds);
