// orvhelper: carries the icon the main program shows on a duplicate group whose
// files are all marked. Started by hand, it shows one tiny window asking to be
// closed and ends when it is.
#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstddef>
#include <cstdio>

extern "C" {
extern const unsigned char orvhelper_icon[];
extern const std::size_t orvhelper_icon_size;
}

namespace {

class TForm1 : public QWidget {
public:
    TForm1()
        : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
        setWindowTitle("ORVHelper (Close ME!!)");
        QFont font("Tahoma");
        font.setPointSize(8);
        setFont(font);
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, pal.color(QPalette::Button));
        setPalette(pal);
        setFixedSize(243, 7);
        move(0, 0);
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QImage icon = QImage::fromData(orvhelper_icon, static_cast<int>(orvhelper_icon_size), "ICO");
    if (!icon.isNull()) app.setWindowIcon(QPixmap::fromImage(icon));
    TForm1 form;
    form.show();
    // A self-test for the suite's tests: tell what is on screen, then close the window as a user would.
    if (qEnvironmentVariableIsSet("ORVHELPER_SELFTEST")) {
        QTimer::singleShot(0, &form, [&form] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible())
                    std::printf("window \"%s\" %dx%d at %d,%d icon %s\n", qPrintable(w->windowTitle()),
                                w->width(), w->height(), w->x(), w->y(),
                                w->windowIcon().isNull() ? "none" : "set");
            std::fflush(stdout);
            form.close();
        });
    }
    return app.exec();
}
