/*
 * Draws the frame rate and the play time into the LED counter's image, one digit cell at a time,
 * skipping places whose digit has not changed.
 */
#include "TaloLEDImage.h"

#include <QPainter>

TTaloLEDImage* LedDisplay = nullptr;

namespace {

// Digits of negative numbers are shown as those of their magnitude.
int Digit(int value) {
    // For example, 37 gives 7, and -7 gives (-7 + 10) % 10 = 3.
    return ((value % 10) + 10) % 10;
}

} // namespace

TTaloLEDImage::TTaloLEDImage(TTaloImage* image, const QImage& digits)
    : image_(image), digits_(digits.convertToFormat(QImage::Format_RGB888)) {
    if (!image_) return;
    if (image_->Picture().isNull()) {
        QImage face(image_->size(), QImage::Format_RGB888);
        face.fill(Qt::black);
        image_->SetPicture(face);
    }
    image_->raise();
}

void TTaloLEDImage::DrawDigit(int x, int digit) {
    if (!image_ || digits_.isNull()) return;
    QPainter painter(&image_->PictureRef());
    painter.drawImage(QPoint(x, DigitTop), digits_,
                      QRect(Digit(digit) * DigitWidth, 0, DigitWidth, DigitHeight));
    painter.end();
    image_->Changed();
}

void TTaloLEDImage::ShowDigit(int& shown, int x, int digit) {
    digit = Digit(digit);
    // The cached digits start at 0, so a leading 0 is never drawn over the starting face.
    if (shown == digit) return;
    DrawDigit(x, digit);
    shown = digit;
}

void TTaloLEDImage::ShowFps(int number) {
    ShowDigit(fps_[0], 2, number / 100);
    ShowDigit(fps_[1], 10, (number % 100) / 10);
    ShowDigit(fps_[2], 18, number % 10);
}

void TTaloLEDImage::ShowTime(int seconds) {
    ShowDigit(time_[0], 49, seconds / 600);
    ShowDigit(time_[1], 57, seconds / 60);
    // For example, 754 seconds show 1, 2 (12 minutes, units digit), 3 and 4.
    ShowDigit(time_[2], 68, (seconds % 60) / 10);
    ShowDigit(time_[3], 76, seconds % 60);
}

void ShowLedTime(int milliseconds) {
    // Milliseconds are truncated to whole seconds.
    if (LedDisplay) LedDisplay->ShowTime(milliseconds / 1000);
}
