#pragma once

#include <QString>
#include <QtTest>

// Types `text` into `widget` key by key, as a keyboard would. QTest's
// keyClicks takes Latin-1 only; Persian letters go as key events that carry
// their text.
inline void typeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}
