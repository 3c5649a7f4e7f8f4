// The self-closing message window: built in code and laid out like the platform's message box.
#include "dialogs/TimedMessageWindow.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <algorithm>

#include "dialogs/GuiText.h"

namespace gui {

namespace {

// The one installed handler, created on first use and empty until SetTimedMessageHandler fills it.
TimedMessageHandler& Handler() {
  static TimedMessageHandler handler;
  return handler;
}

// Icon side in pixels; it also sets the least height of the icon-and-text block.
constexpr int kIconSize = 32;

// Caption by kind number; any value not listed, kMsgKindPlain included, takes the application's
// display name.
QString KindCaption(int kind) {
  switch (kind) {
    case 0:
      return QStringLiteral("Warning");
    case 1:
      return QStringLiteral("Error");
    case 2:
      return QStringLiteral("Information");
    case kMsgKindConfirm:
      return QStringLiteral("Confirm");
    default:
      return QGuiApplication::applicationDisplayName();
  }
}

// The stock icon of the kind; none for the plain kind.
QIcon KindIcon(int kind, const QStyle* style) {
  switch (kind) {
    case 0:
      return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case 1:
      return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case 2:
      return style->standardIcon(QStyle::SP_MessageBoxInformation);
    case kMsgKindConfirm:
      return style->standardIcon(QStyle::SP_MessageBoxQuestion);
    default:
      return {};
  }
}

// Width of the "OK" caption, measured once per run as the button's minimum.
int OkCaptionWidth(const QFontMetrics& metrics) {
  // Static, so the width is taken from the first metrics passed and reused for later windows even
  // if their font differs.
  static const int width = metrics.horizontalAdvance(QStringLiteral("OK"));
  return width;
}

// Rounds value * numerator / denominator to the nearest integer, using a 64-bit product so large
// values do not overflow. For example, MulDiv(8, 7, 4) = (56 + 2) / 4 = 14. The callers pass 4 or
// 8 as the denominator.
int MulDiv(int value, int numerator, int denominator) {
  return static_cast<int>((static_cast<long long>(value) * numerator + denominator / 2) /
                          denominator);
}

}  // namespace

// Sizes and places each child by hand instead of using a layout, so that the window matches the
// platform's message-box metrics.
TimedMessageWindow::TimedMessageWindow(const QString& text, int kind, QWidget* parent)
    : QDialog(parent), timer_(new QTimer(this)) {
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setFont(QApplication::font("QMessageBox"));
  setLayoutDirection(QGuiApplication::layoutDirection());
  setWindowTitle(KindCaption(kind));

  // Default of three seconds, but the timer stays off until Start.
  timer_->setInterval(3000);
  // A timeout rejects, while the OK button accepts, so exec tells the two apart.
  connect(timer_, &QTimer::timeout, this, &QDialog::reject);

  // Dialog units of the window's font.
  const QFontMetrics metrics(font());
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // Takes the average letter width over the 52 letters. A dialog unit is then avgWidth / 4 across
  // and avgHeight / 8 down. For example, with avgWidth 7 and avgHeight 16, hMargin = 14, vMargin =
  // 16 and buttonWidth is at least MulDiv(50, 7, 4) = 88.
  const int avgWidth = metrics.horizontalAdvance(letters) / 52;
  const int avgHeight = metrics.height();
  const int hMargin = MulDiv(8, avgWidth, 4);
  const int vMargin = MulDiv(8, avgHeight, 8);
  const int hSpacing = MulDiv(10, avgWidth, 4);
  const int vSpacing = MulDiv(10, avgHeight, 8);
  const int buttonWidth = std::max(MulDiv(50, avgWidth, 4), OkCaptionWidth(metrics) + 8);
  const int buttonHeight = MulDiv(14, avgHeight, 8);

  const QScreen* screen = QGuiApplication::primaryScreen();
  // If there is no primary screen, a 1024 by 768 area is assumed for wrapping and centring.
  const QRect screenRect = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  const QString shown = MessageText(S(text));
  // Wraps the text at half the screen width. The very large height leaves the height unbounded, so
  // the result is the size the text needs.
  const QRect textRect = metrics.boundingRect(
      QRect(0, 0, std::max(1, screenRect.width() / 2), 1 << 20),
      Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs, shown);
  auto* message = new QLabel(shown, this);
  message->setObjectName(QStringLiteral("Message"));
  message->setTextFormat(Qt::PlainText);
  message->setWordWrap(true);
  message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  const int textWidth = textRect.width();
  // Uses the larger of the measured height and the label's own height for that width, so the label
  // never cuts off its last line.
  const int textHeight = std::max(textRect.height(), message->heightForWidth(textWidth));

  const QIcon icon = KindIcon(kind, style());
  int blockWidth = textWidth;
  int blockHeight = textHeight;
  // An icon adds its width plus the spacing to the left of the text, and makes the block at least
  // as tall as the icon.
  if (!icon.isNull()) {
    blockWidth += kIconSize + hSpacing;
    blockHeight = std::max(blockHeight, kIconSize);
  }
  // For example, text 300 wide with an icon, hSpacing 18 and hMargin 14 gives a block of 300 + 32
  // + 18 = 350 and a client width of 378.
  const int clientWidth = std::max(blockWidth, buttonWidth) + 2 * hMargin;
  const int clientHeight = blockHeight + buttonHeight + vSpacing + 2 * vMargin;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // Mirrors the x position in right-to-left layouts, so the icon ends up on the right.
  auto place = [&](QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(rtl ? clientWidth - left - width : left, top, width, height);
  };

  if (!icon.isNull()) {
    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image"));
    image->setPixmap(icon.pixmap(kIconSize, kIconSize));
    place(image, hMargin, vMargin, kIconSize, kIconSize);
  }
  // blockWidth - textWidth is 0 without an icon and kIconSize + hSpacing with one, so the text
  // starts just after the icon.
  place(message, blockWidth - textWidth + hMargin, vMargin, textWidth, textHeight);

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("OK"));
  ok->setDefault(true);
  ok->setAutoDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  // Centred under the block, one spacing below it.
  place(ok, (clientWidth - buttonWidth) / 2, blockHeight + vMargin + vSpacing, buttonWidth,
        buttonHeight);

  // Fixed size, centred on the screen rectangle.
  setFixedSize(clientWidth, clientHeight);
  move(screenRect.x() + screenRect.width() / 2 - clientWidth / 2,
       screenRect.y() + screenRect.height() / 2 - clientHeight / 2);
}

void TimedMessageWindow::Start(int seconds) {
  // Long enough for any real use and far from overflowing the interval.
  timer_->setInterval(std::max(1, std::min(seconds, 86400) * 1000));
  timer_->start();
}

// If a handler is installed, it gets the call and no window appears. Otherwise the modal window
// blocks until OK, Escape or the timer closes it.
void ShowTimedMessage(const std::string& text, core::MessageKind kind, int seconds) {
  if (Handler()) {
    Handler()(text, kind, seconds);
    return;
  }
  // The kind is passed by number, which picks the caption and the icon.
  TimedMessageWindow window(Q(text), static_cast<int>(kind));
  window.Start(seconds);
  window.exec();
}

void SetTimedMessageHandler(TimedMessageHandler handler) {
  // An empty std::function tests false, so installing one restores the window.
  Handler() = std::move(handler);
}

}  // namespace gui
