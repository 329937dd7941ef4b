// The main window as its form description sets it up: picture, buttons, gauges, menu.
#include "form1.h"

#include "picture.h"

#include "dialogs.h"
#include "drawing_error.h"
#include "idle.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>

// Builds the window in code and routes its buttons, menus, mouse moves and idle calls through
// Guarded, so that an exception ends in a message or a halt. The constructor runs BuildForm, then
// FormCreate, and frames begin with StartFrameLoop. The window ends through closeEvent, which asks
// first, or through EndWithoutQuestion, which does not; they share closing_, so that FormClose
// runs once whichever comes first, and both then stop the frame loop.
TForm1* Form1 = nullptr;

TForm1::TForm1()
{
    // The reference is set before the window's creation handler runs.
    Form1 = this;
    BuildForm();
    // A picture that cannot be loaded ends the program here too, once the player is told.
    try {
        FormCreate();
    } catch (const EDrawingError& e) {
        HaltOnDrawingError(e);
    } catch (const std::bad_alloc&) {
        // No frame may run on a half-built start-up.
        ShowMessage(QStringLiteral("メモリが足りないため、ゲームを始められません。"));
        // _Exit runs no destructors and no exit handlers, so neither FormClose nor FormDestroy
        // works on a form that is half set up.
        std::_Exit(1);
    }
}

TForm1::~TForm1()
{
    // The loop stops before FormDestroy, so that no idle call draws a frame during or after it.
    if (ApplicationEvents1)
        ApplicationEvents1->Stop();
    if (!destroyed_)
        FormDestroy();
    // Cleared only when it still points here, so a form created later keeps its reference.
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::BuildForm()
{
    setWindowTitle(QStringLiteral("ぽむてらん"));
    // Fixed size, no maximise box.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);

    Font.Name = QStringLiteral("ＭＳ ゴシック");
    Font.Height = -37;
    Font.Bold = true;
    Font.Charset = SHIFTJIS_CHARSET;

    FontDialog1.Name = QStringLiteral("ＭＳ Ｐゴシック");
    FontDialog1.Height = -12;
    FontDialog1.Charset = SHIFTJIS_CHARSET;

    DG.SetWindowMode(kClientWidth, kClientHeight);
    picture_ = new GamePicture(DG.FrontImage(), this);
    picture_->setFixedSize(kClientWidth, kClientHeight);
    picture_->OnMouseMove = [this](int x, int y) { Guarded([=, this] { FormMouseMove(x, y); }); };
    setCentralWidget(picture_);
    DG.OnPresent = [this](const QImage&) { picture_->FrameChanged(DG.PresentedRegion()); };

    ApplicationEvents1 = new IdleDriver([this](bool& done) { Guarded([&] { ApplicationEvents1Idle(done); }); }, this);

    // The form owns the wrappers, while picture_, as Qt parent, owns the buttons inside them.
    // TBitBtn has no destructor that deletes its button, and adding one would have to take that
    // parent into account. The buttons start disabled.
    BtnRight = std::make_unique<TBitBtn>(picture_, QStringLiteral("→"), 338, 391, 39, 33, 24, clRed);
    BtnLeft = std::make_unique<TBitBtn>(picture_, QStringLiteral("←"), 286, 391, 38, 33, 24, clRed);
    BtnHint = std::make_unique<TBitBtn>(picture_, QStringLiteral("ヒント"), 60, 391, 66, 33, 16, clBlue);
    BtnCancel = std::make_unique<TBitBtn>(picture_, QStringLiteral("キャンセル"), 130, 391, 66, 33, 13, clBlue);
    BtnPause = std::make_unique<TBitBtn>(picture_, QStringLiteral("一時停止"), 202, 391, 66, 33, 13, clBlue);
    BtnRight->OnClick = [this] { Guarded([this] { BtnRightClick(); }); };
    BtnLeft->OnClick = [this] { Guarded([this] { BtnLeftClick(); }); };
    BtnHint->OnClick = [this] { Guarded([this] { BtnHintClick(); }); };
    BtnCancel->OnClick = [this] { Guarded([this] { BtnCancelClick(); }); };
    BtnPause->OnClick = [this] { Guarded([this] { BtnPauseClick(); }); };

    // The last two numbers are Max and the starting position. Misses and wrong answers in a row
    // start full, 10 of 10 and 5 of 5, because they count down. The other two start empty, and the
    // jump gauge fills when UpdateBarCaption sets it in Mode 1.
    ProgressBarMissCount = std::make_unique<TProgressBar>(picture_, 392, 408, 160, 16, 10, 10);
    ProgressBarRenzokuFuseikai = std::make_unique<TProgressBar>(picture_, 392, 368, 160, 17, 5, 5);
    PBRenzokuPerfectClickCount = std::make_unique<TProgressBar>(picture_, 226, 368, 160, 17, 4, 0);
    PBJumpCount = std::make_unique<TProgressBar>(picture_, 60, 368, 160, 17, 50, 0);
    for (TProgressBar* g : {ProgressBarMissCount.get(), ProgressBarRenzokuFuseikai.get(),
                            PBRenzokuPerfectClickCount.get(), PBJumpCount.get()})
        g->Widget()->setCursor(Qt::ArrowCursor);

    DDSD1 = std::make_unique<TDDSD>(17);
    DDIDEX1.SetWindow(this);

    BuildMenu();

    // The frame is as large as its picture and menu bar; nothing can resize it.
    adjustSize();
    setFixedSize(sizeHint());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = screen->availableGeometry();
        // The centre of the free area less half the window gives its top left corner: 1920 pixels
        // and a window 560 wide give 959 - 279 = 680. Without a primary screen the platform
        // chooses the place.
        move(r.center() - rect().center());
    }
}

void TForm1::BuildMenu()
{
    MainMenu1 = menuBar();
    auto item = [this](QMenu* menu, const QString& caption, void (TForm1::*handler)()) {
        QAction* a = menu->addAction(caption);
        auto wrapped = std::make_unique<TMenuItem>(a);
        // The click handler keeps this bare pointer. Moving the unique_ptr into its member leaves
        // the object where it is, but replacing that member later would leave the handler with a
        // dangling pointer.
        TMenuItem* raw = wrapped.get();
        if (handler) {
            connect(a, &QAction::triggered, this, [this, raw, handler] {
                // Qt has already flipped a checkable item's mark when triggered arrives. Putting
                // it back first lets the handler start from the game's own state and decide the
                // mark with SetChecked.
                raw->RestoreCheck();
                Guarded([this, handler] { (this->*handler)(); });
            });
        }
        return wrapped;
    };
    auto separator = [](QMenu* menu) { return std::make_unique<TMenuItem>(menu->addSeparator()); };

    menuG1_ = MainMenu1->addMenu(QStringLiteral("ゲーム(&G)"));
    G1 = std::make_unique<TMenuItem>(menuG1_->menuAction());
    MenuMode0 = item(menuG1_, QStringLiteral("1樽ずつジャンプ(&N)"), &TForm1::MenuMode0Click);
    MenuMode1 = item(menuG1_, QStringLiteral("気まぐれジャンプ(&K)"), &TForm1::MenuMode1Click);
    N3 = separator(menuG1_);
    S2 = item(menuG1_, QStringLiteral("保存(&S)"), &TForm1::S2Click);
    N2 = separator(menuG1_);
    E1 = item(menuG1_, QStringLiteral("終了(&E)"), &TForm1::E1Click);

    menuS1_ = MainMenu1->addMenu(QStringLiteral("設定(&S)"));
    S1 = std::make_unique<TMenuItem>(menuS1_->menuAction());
    F1 = item(menuS1_, QStringLiteral("書体の変更(&F)"), &TForm1::F1Click);
    W1 = item(menuS1_, QStringLiteral("四文字言葉の追加(&W)"), &TForm1::W1Click);
    MenuTalk = item(menuS1_, QStringLiteral("四文字言葉とその意味を読み上げる(&T)"), &TForm1::MenuTalkClick);

    menuH1_ = MainMenu1->addMenu(QStringLiteral("ヘルプ(&H)"));
    H1 = std::make_unique<TMenuItem>(menuH1_->menuAction());
    H2 = item(menuH1_, QStringLiteral("ヘルプ(&H)"), &TForm1::H2Click);
    N1 = separator(menuH1_);
    V1 = item(menuH1_, QStringLiteral("バージョン情報(&V)"), &TForm1::V1Click);

    // Made checkable before the marks are set below, since only a checkable action can show one.
    for (TMenuItem* m : {MenuMode0.get(), MenuMode1.get(), MenuTalk.get()})
        m->Action()->setCheckable(true);
    MenuMode1->SetChecked(true);
    MenuTalk->SetChecked(true);
    G1->SetEnabled(false);
    S1->SetEnabled(false);
    H1->SetEnabled(false);
    S2->SetEnabled(false);

    // G1Click runs before any of the three menus appears, not just the game menu, so what it sets
    // is in place when the menu is shown.
    for (QMenu* m : {menuG1_, menuS1_, menuH1_})
        connect(m, &QMenu::aboutToShow, this, [this] { Guarded([this] { G1Click(); }); });
}

void TForm1::SetCursor(int cursor)
{
    cursor_ = cursor;
    // Cursor 1 falls back to the arrow while there is no hand cursor, yet cursor_ still holds the
    // number asked for.
    picture_->setCursor(cursor == 1 && handCursor_ ? *handCursor_ : QCursor(Qt::ArrowCursor));
}

void TForm1::StartFrameLoop() { ApplicationEvents1->Start(); }

void TForm1::EndWithoutQuestion()
{
    // Set before FormClose, so that from here on CloseNotice writes to stderr and opens no box
    // that would wait for an answer.
    askNothing_ = true;
    // A close already under way has written the settings, or is about to.
    if (!closing_) {
        // Set before the call: a close event that comes in during FormClose is then accepted at
        // once and does not run it again.
        closing_ = true;
        Guarded([this] { FormClose(); });
    }
    ApplicationEvents1->Stop();
}

void TForm1::CloseNotice(const QString& text)
{
    if (!askNothing_) {
        ShowMessage(text);
        return;
    }
    std::fprintf(stderr, "pomuteran: %s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

void TForm1::Guarded(const std::function<void()>& handler)
{
    // Handlers are called from Qt's event dispatch, which exceptions must not pass through. The
    // clauses are tried in order, so std::exception has to stay last: placed earlier, it would
    // take bad_alloc and runtime_error as well, and their own messages would be lost.
    try {
        handler();
    } catch (const EDrawingError& e) {
        HaltOnDrawingError(e);
    } catch (const std::bad_alloc&) {
        ShowMessage(QStringLiteral("メモリが足りないため、この操作を続けられません。"));
    } catch (const std::runtime_error& e) {
        // The class library's default handling: an error box, then the program carries on.
        // The game's own failures say in the player's words what failed.
        ShowMessage(QString::fromUtf8(e.what()));
    } catch (const std::exception&) {
        // Anything else has words meant for no player.
        ShowMessage(QStringLiteral("予期しないエラーが発生したため、この操作を続けられません。"));
    }
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (closing_) {
        event->accept();
        return;
    }
    bool canClose = true;
    // Guarded swallows the exception and returns normally, so this flag is the only sign of it: it
    // starts true and is cleared only once FormCloseQuery has returned.
    bool failed = true;
    Guarded([&] {
        FormCloseQuery(canClose);
        failed = false;
    });
    // A save that fails leaves the window open, as the exception abandons the close.
    if (failed || !canClose) {
        event->ignore();
        return;
    }
    closing_ = true;
    Guarded([this] { FormClose(); });
    ApplicationEvents1->Stop();
    event->accept();
}
