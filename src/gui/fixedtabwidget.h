// SPDX-License-Identifier: MIT
#pragma once
// A page control whose tabs all have one fixed width, as the form lays them out.
#include <QTabBar>
#include <QTabWidget>

namespace kazoemi {

class FixedWidthTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit FixedWidthTabBar(QWidget* parent = nullptr);
    int tabWidth() const { return m_tabWidth; }
    void setTabWidth(int width);
    // Only the first `count` tabs have the fixed width; those after them (pages the program adds
    // to the form's) are as wide as their captions. Negative: every tab (the default).
    void setFixedTabCount(int count);

    // Room left on each side of a caption inside its tab, in pixels. The style's own (12 pixels a
    // side in Fusion) would leave "表示条件" 40 of the form's 64 and cut it at both ends.
    static constexpr int kCaptionPadding = 4;

protected:
    // The fixed width, or more for a caption that needs more.
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;

private:
    int m_tabWidth = 0;  // 0: the style's own width
    int m_fixedTabs = -1;
};

class FixedTabWidget : public QTabWidget {
    Q_OBJECT
    Q_PROPERTY(int tabWidth READ tabWidth WRITE setTabWidth)
public:
    explicit FixedTabWidget(QWidget* parent = nullptr);
    int tabWidth() const;
    void setTabWidth(int width);
    void setFixedTabCount(int count) { m_bar->setFixedTabCount(count); }

private:
    FixedWidthTabBar* m_bar;
};

}  // namespace kazoemi
