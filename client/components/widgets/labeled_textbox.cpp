#include "components/widgets/labeled_textbox.h"

#include "components/widgets/text_filters.h"

#include <QAbstractTextDocumentLayout>
#include <QBoxLayout>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

LabeledTextBox::LabeledTextBox(const QString& label, QWidget* parent) : LabeledTextBox(label, Options{}, parent) {}

LabeledTextBox::LabeledTextBox(const QString& label, const Options& options, QWidget* parent)
    : OutlinedFrame(label, Qt::Horizontal, parent), m_options(options)
{
    setOuterMargins(options.outerMargin);
    const bool singleLine = options.numbersOnly || options.maxLines == 1;
    if (singleLine) {
        m_line = new QLineEdit(this);
        m_line->setFrame(false);
        if (options.numbersOnly) {
            m_line->setValidator(new DigitsValidator(0, m_line));
            m_line->setInputMethodHints(Qt::ImhDigitsOnly);
        }
        connect(m_line, &QLineEdit::textChanged, this, &LabeledTextBox::textChanged);
        connect(m_line, &QLineEdit::textEdited, this, [this] { emit textEdited(m_line->text()); });
        body()->addWidget(m_line);
        setFocusProxy(m_line);
    } else {
        m_multi = new QPlainTextEdit(this);
        m_multi->setFrameShape(QFrame::NoFrame);
        m_multi->setTabChangesFocus(true);
        m_multi->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_multi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_multi->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_multi->document()->setDocumentMargin(2);
        m_multi->viewport()->installEventFilter(this);
        connect(m_multi, &QPlainTextEdit::textChanged, this, [this] {
            const QString now = m_multi->toPlainText();
            emit textChanged(now);
            if (!m_settingText)
                emit textEdited(now);
            fitHeight();
        });
        body()->addWidget(m_multi);
        setFocusProxy(m_multi);
        fitHeight();
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString LabeledTextBox::text() const
{
    return m_line ? m_line->text() : m_multi->toPlainText();
}

void LabeledTextBox::setText(const QString& text)
{
    if (text == this->text())
        return;
    if (m_line) {
        m_line->setText(text);
        return;
    }
    m_settingText = true;
    m_multi->setPlainText(text);
    m_settingText = false;
}

void LabeledTextBox::setReadOnly(bool readOnly)
{
    if (m_line)
        m_line->setReadOnly(readOnly);
    else
        m_multi->setReadOnly(readOnly);
}

bool LabeledTextBox::eventFilter(QObject* watched, QEvent* event)
{
    // Wrapping changes with the width, so the height follows resizes too.
    if (m_multi && watched == m_multi->viewport() && event->type() == QEvent::Resize)
        fitHeight();
    return OutlinedFrame::eventFilter(watched, event);
}

void LabeledTextBox::fitHeight()
{
    int lines = 0;
    for (QTextBlock block = m_multi->document()->begin(); block.isValid(); block = block.next())
        lines += block.layout() ? qMax(1, block.layout()->lineCount()) : 1;
    const int minLines = qMax(1, m_options.minLines.value_or(1));
    int shown = qMax(lines, minLines);
    if (m_options.maxLines)
        shown = qMin(shown, qMax(minLines, *m_options.maxLines));
    const int margin = int(2 * m_multi->document()->documentMargin()) + 2 * m_multi->frameWidth();
    const int height = shown * m_multi->fontMetrics().lineSpacing() + margin;
    if (m_multi->height() != height)
        m_multi->setFixedHeight(height);
}
