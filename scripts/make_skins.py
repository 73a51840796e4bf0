#!/usr/bin/env python3
"""Writes resources/skins/skin0.qss .. skin4.qss from one template and five colour sets.

    python3 scripts/make_skins.py              # rewrite the five sheets
    python3 scripts/make_skins.py --preview D  # also write copies into D whose images
                                               # come from disk, for `-stylesheet D/skinN.qss`

The sheets draw their check marks and arrows with the small PNGs beside them
(check, dot, dash, arrow-*, and chevron-*, which it writes too);
resources/skins.qrc lists sheets and images.
"""
import os
import string
import sys

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'resources', 'skins')
OUT = os.path.normpath(OUT)

def grad(*stops, vertical=True):
    """qlineargradient with evenly spread or explicit (pos, colour) stops."""
    if isinstance(stops[0], str):
        n = len(stops)
        stops = [(i / (n - 1), c) for i, c in enumerate(stops)]
    coords = 'x1:0, y1:0, x2:0, y2:1' if vertical else 'x1:0, y1:0, x2:1, y2:0'
    return 'qlineargradient(%s, %s)' % (coords, ', '.join('stop:%g %s' % s for s in stops))

def gloss(top, mid_hi, mid_lo, bottom):
    """Two-tone glass: a bright upper half over a darker lower half."""
    return grad((0, top), (0.48, mid_hi), (0.52, mid_lo), (1, bottom))

TEMPLATE = r'''/* $title
   Written by scripts/make_skins.py: change the template or the colours there. */

/* ---- base ---- */
QWidget {
    color: $text;
    selection-background-color: $sel_bg;
    selection-color: $sel_text;
}
QWidget:disabled {
    color: $dim;
}
QMainWindow, QDialog, QWidget#hlpWindow {
    background-color: $win;
}
QMainWindow::separator {
    background: $win;
    width: 4px;
    height: 4px;
}

/* ---- menu bar and menus ---- */
QMenuBar {
    background: $menubar_bg;
    border-bottom: 1px solid $bar_line;
    padding: 1px 2px;
}
QMenuBar::item {
    background: transparent;
    color: $menubar_text;
    padding: 3px 8px;
    border: 1px solid transparent;
    border-radius: 3px;
}
QMenuBar::item:selected {
    background: $hot_bg;
    color: $hot_text;
    border-color: $hot_border;
}
QMenuBar::item:pressed {
    background: $menu_bg;
    color: $menu_text;
    border-color: $menu_border;
    border-bottom-color: $menu_bg;
    border-bottom-left-radius: 0;
    border-bottom-right-radius: 0;
}
QMenuBar::item:disabled {
    color: $dim;
}
QMenu {
    background: $menu_bg;
    color: $menu_text;
    border: 1px solid $menu_border;
    padding: 3px 2px;
}
QMenu::item {
    background: transparent;
    color: $menu_text;
    padding: 4px 22px 4px 26px;
    border: 1px solid transparent;
    border-radius: 2px;
}
QMenu::item:selected {
    background: $sel_grad;
    color: $sel_text;
    border-color: $sel_border;
}
QMenu::item:disabled {
    background: transparent;
    color: $dim;
    border-color: transparent;
}
QMenu::icon {
    padding-left: 6px;
}
QMenu::separator {
    height: 1px;
    background: $menu_sep;
    margin: 3px 4px 3px 26px;
}
QMenu::indicator {
    left: 6px;
}

/* ---- check boxes, radio buttons and check indicators everywhere ---- */
QCheckBox, QRadioButton {
    background: transparent;
    spacing: 5px;
}
QCheckBox::indicator, QRadioButton::indicator, QMenu::indicator,
QGroupBox::indicator, QAbstractItemView::indicator {
    width: 13px;
    height: 13px;
    border: 1px solid $ind_border;
    border-radius: 2px;
    background: $ind_bg;
}
QRadioButton::indicator, QMenu::indicator:exclusive {
    border-radius: 7px;
}
QCheckBox::indicator:hover, QRadioButton::indicator:hover, QGroupBox::indicator:hover,
QAbstractItemView::indicator:hover {
    border-color: $accent;
}
QCheckBox::indicator:checked, QRadioButton::indicator:checked, QMenu::indicator:checked,
QGroupBox::indicator:checked, QAbstractItemView::indicator:checked {
    background: $ind_on_bg;
    border-color: $ind_on_border;
    image: url($img/check.png);
}
QRadioButton::indicator:checked, QMenu::indicator:exclusive:checked {
    image: url($img/dot.png);
}
QCheckBox::indicator:indeterminate, QAbstractItemView::indicator:indeterminate {
    background: $ind_on_bg;
    border-color: $ind_on_border;
    image: url($img/dash.png);
}
QCheckBox::indicator:disabled, QRadioButton::indicator:disabled, QGroupBox::indicator:disabled,
QAbstractItemView::indicator:disabled {
    background: $disabled_bg;
    border-color: $disabled_border;
}
QCheckBox::indicator:checked:disabled, QRadioButton::indicator:checked:disabled,
QCheckBox::indicator:indeterminate:disabled, QAbstractItemView::indicator:checked:disabled {
    background: $dim;
    border-color: $dim;
}
QMenu::indicator:selected {
    border-color: $sel_text;
}

/* ---- tool bars and tool buttons ---- */
QToolBar {
    background: $toolbar_bg;
    border: none;
    border-bottom: 1px solid $bar_line;
    spacing: 2px;
    padding: 1px 2px;
}
QToolBar::handle:horizontal {
    width: 3px;
    margin: 4px 2px;
    border-left: 1px solid $handle_dark;
    border-right: 1px solid $handle_light;
}
QToolBar::handle:vertical {
    height: 3px;
    margin: 2px 4px;
    border-top: 1px solid $handle_dark;
    border-bottom: 1px solid $handle_light;
}
QToolBar::separator:horizontal {
    width: 1px;
    margin: 4px 3px;
    background: $handle_dark;
}
QToolBar::separator:vertical {
    height: 1px;
    margin: 3px 4px;
    background: $handle_dark;
}
QToolButton {
    background: $button_bg;
    color: $button_text;
    border: 1px solid $button_border;
    border-radius: 3px;
    padding: 2px 4px;
}
QToolButton:hover {
    background: $button_hover;
    border-color: $button_hover_border;
}
QToolButton:pressed, QToolButton:open {
    background: $button_down;
    color: $button_down_text;
    border-color: $button_down_border;
}
QToolButton:checked {
    background: $button_down;
    color: $button_down_text;
    border-color: $button_down_border;
}
QToolButton:disabled {
    background: $disabled_bg;
    color: $dim;
    border-color: $disabled_border;
}
QToolBar QToolButton, QToolButton[autoRaise="true"] {
    background: transparent;
    color: $toolbar_text;
    border: 1px solid transparent;
}
QToolBar QToolButton:hover, QToolButton[autoRaise="true"]:hover {
    background: $hot_bg;
    color: $hot_text;
    border-color: $hot_border;
}
QToolBar QToolButton:pressed, QToolBar QToolButton:open,
QToolButton[autoRaise="true"]:pressed, QToolButton[autoRaise="true"]:open {
    background: $down_bg;
    color: $down_text;
    border-color: $down_border;
}
QToolBar QToolButton:checked, QToolButton[autoRaise="true"]:checked {
    background: $checked_bg;
    color: $checked_text;
    border-color: $checked_border;
}
QToolBar QToolButton:checked:hover, QToolButton[autoRaise="true"]:checked:hover {
    background: $down_bg;
    color: $down_text;
}
QToolBar QToolButton:disabled, QToolButton[autoRaise="true"]:disabled {
    background: transparent;
    color: $toolbar_dim;
    border-color: transparent;
}
/* The overflow button of a tool bar too narrow for its commands: the
   padding above would leave its arrow no room, so it gets its own. */
QToolBar QToolButton#qt_toolbar_ext_button {
    qproperty-icon: url($img/$chevron);
    background: $hot_bg;
    border: 1px solid $hot_border;
    border-radius: 2px;
    padding: 0px;
    margin: 1px;
    min-width: 13px;
    min-height: 13px;
}
QToolBar QToolButton#qt_toolbar_ext_button:hover,
QToolBar QToolButton#qt_toolbar_ext_button:checked,
QToolBar QToolButton#qt_toolbar_ext_button:pressed {
    background: $down_bg;
    border-color: $down_border;
}
QToolButton[popupMode="1"] {
    padding-right: 14px;
}
QToolButton[popupMode="2"] {
    padding-right: 10px;
}
QToolButton::menu-button {
    width: 12px;
    border: none;
    border-left: 1px solid transparent;
}
QToolButton::menu-button:hover {
    border-left-color: $hot_border;
}
QToolButton::menu-indicator {
    subcontrol-origin: padding;
    subcontrol-position: right center;
    right: 1px;
}

/* ---- status bar ---- */
QStatusBar {
    background: $status_bg;
    color: $status_text;
    border-top: 1px solid $bar_line;
}
QStatusBar::item {
    border: none;
    border-right: 1px solid $status_sep;
}
QStatusBar QLabel {
    background: transparent;
    color: $status_text;
    padding: 0 4px;
}
QStatusBar QLabel#Panel2 {
    color: $link;
    text-decoration: underline;
}
QSizeGrip {
    background: transparent;
}

/* ---- tabs ---- */
QTabWidget::pane {
    background: $pane;
    border: 1px solid $border;
    top: -1px;
}
QTabWidget::tab-bar {
    left: 2px;
}
QTabBar {
    background: transparent;
}
QTabBar::tab {
    background: $tab_bg;
    color: $tab_text;
    border: 1px solid $border;
    padding: 4px 10px;
    margin-right: -1px;
}
QTabBar::tab:top {
    border-bottom: none;
    border-top-left-radius: 3px;
    border-top-right-radius: 3px;
}
QTabBar::tab:bottom {
    border-top: none;
    border-bottom-left-radius: 3px;
    border-bottom-right-radius: 3px;
}
QTabBar::tab:top:!selected {
    margin-top: 2px;
}
QTabBar::tab:bottom:!selected {
    margin-bottom: 2px;
}
QTabBar::tab:hover:!selected {
    background: $tab_hover_bg;
    color: $tab_hover_text;
}
QTabBar::tab:selected {
    background: $tab_sel_bg;
    color: $tab_sel_text;
    border-color: $tab_sel_border;
}
QTabBar::tab:top:selected {
    border-top: 2px solid $accent;
}
QTabBar::tab:bottom:selected {
    border-bottom: 2px solid $accent;
}
QTabBar::tab:disabled {
    color: $dim;
}
QTabBar QToolButton {
    background: $win;
    border: 1px solid $border;
}

/* ---- splitters ---- */
QSplitter::handle {
    background: $splitter;
}
QSplitter::handle:hover {
    background: $accent;
}
QSplitter::handle:horizontal {
    width: 4px;
}
QSplitter::handle:vertical {
    height: 4px;
}

/* ---- lists, trees and grids ---- */
QAbstractItemView {
    background: $base;
    color: $text;
    alternate-background-color: $alt;
    border: 1px solid $border;
    selection-background-color: $sel_bg;
    selection-color: $sel_text;
    outline: 0;
}
QAbstractItemView:disabled {
    background: $disabled_bg;
    color: $dim;
}
QTreeView::item, QListView::item {
    padding: 0 1px;
}
QTreeView::item:hover, QListView::item:hover {
    background: $item_hover;
    color: $item_hover_text;
}
QTreeView::item:selected:active, QListView::item:selected:active,
QTableView::item:selected:active {
    background: $sel_grad;
    color: $sel_text;
}
QTreeView::item:selected:!active, QListView::item:selected:!active,
QTableView::item:selected:!active {
    background: $sel_idle_bg;
    color: $sel_idle_text;
}
QTableView {
    gridline-color: $grid;
}
QTableView QTableCornerButton::section {
    background: $head_bg;
    border: none;
    border-right: 1px solid $head_line;
    border-bottom: 1px solid $head_line;
}
QHeaderView {
    background: $head_plain;
    color: $head_text;
    border: none;
}
QHeaderView::section {
    background: $head_bg;
    color: $head_text;
    border: none;
    border-right: 1px solid $head_line;
    border-bottom: 1px solid $head_line;
    padding: 2px 4px;
}
QHeaderView::section:vertical {
    padding: 0 2px;
}
QHeaderView::section:hover {
    background: $head_hover;
}
QHeaderView::section:pressed {
    background: $head_down;
}
GridFooter {
    background: $footer_bg;
    color: $footer_text;
}
GridFilterStrip {
    background: $filter_bg;
}
GridFilterStrip QLabel {
    color: $filter_text;
}
GridFilterStrip QToolButton {
    color: $filter_text;
    border-color: $filter_border;
    background: $filter_btn;
}
GridFilterStrip QToolButton:hover {
    background: $hot_bg;
    color: $hot_text;
    border-color: $hot_border;
}

/* ---- scroll bars ---- */
QScrollBar:vertical {
    background: $sb_track;
    width: 14px;
    margin: 0;
    border: none;
}
QScrollBar:horizontal {
    background: $sb_track;
    height: 14px;
    margin: 0;
    border: none;
}
QScrollBar::handle:vertical {
    background: $sb_handle_v;
    border: 1px solid $sb_handle_border;
    border-radius: 4px;
    min-height: 24px;
    margin: 2px 2px;
}
QScrollBar::handle:horizontal {
    background: $sb_handle_h;
    border: 1px solid $sb_handle_border;
    border-radius: 4px;
    min-width: 24px;
    margin: 2px 2px;
}
QScrollBar::handle:hover {
    background: $sb_handle_hover;
}
QScrollBar::handle:pressed {
    background: $accent;
    border-color: $accent;
}
QScrollBar::add-line, QScrollBar::sub-line {
    width: 0;
    height: 0;
    border: none;
    background: none;
}
QScrollBar::add-page, QScrollBar::sub-page {
    background: none;
}
QAbstractScrollArea::corner {
    background: $sb_track;
    border: none;
}
QScrollArea {
    background: transparent;
    border: 1px solid $border;
}
QScrollArea[frameShape="0"] {
    border: none;
}
QScrollArea > QWidget > QWidget {
    background: transparent;
}

/* ---- text boxes ---- */
QLineEdit, QPlainTextEdit, QTextEdit, QAbstractSpinBox, QComboBox {
    background: $base;
    color: $text;
    border: 1px solid $edit_border;
    border-radius: 2px;
    selection-background-color: $sel_bg;
    selection-color: $sel_text;
}
QLineEdit {
    padding: 1px 3px;
}
QLineEdit:hover, QPlainTextEdit:hover, QTextEdit:hover, QAbstractSpinBox:hover, QComboBox:hover {
    border-color: $edit_hover;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QAbstractSpinBox:focus, QComboBox:focus {
    border-color: $accent;
}
QLineEdit:read-only, QPlainTextEdit[readOnly="true"], QTextEdit[readOnly="true"] {
    background: $readonly_bg;
}
QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled, QAbstractSpinBox:disabled,
QComboBox:disabled {
    background: $disabled_bg;
    color: $dim;
    border-color: $disabled_border;
}
QTextBrowser {
    background: $base;
}

/* ---- drop-down lists ---- */
QComboBox {
    padding: 1px 4px;
}
QComboBox::drop-down, QDateTimeEdit::drop-down {
    subcontrol-origin: border;
    subcontrol-position: top right;
    width: 16px;
    border: none;
    border-left: 1px solid $edit_border;
    border-top-right-radius: 2px;
    border-bottom-right-radius: 2px;
    background: $button_bg;
}
QComboBox::drop-down:hover, QDateTimeEdit::drop-down:hover {
    background: $button_hover;
}
QComboBox::drop-down:disabled, QDateTimeEdit::drop-down:disabled {
    background: $disabled_bg;
    border-left-color: $disabled_border;
}
QComboBox::down-arrow, QDateTimeEdit::down-arrow, QAbstractSpinBox::down-arrow {
    image: url($img/$arrow_down);
    width: 7px;
    height: 4px;
}
QAbstractSpinBox::up-arrow {
    image: url($img/$arrow_up);
    width: 7px;
    height: 4px;
}
QComboBox::down-arrow:disabled, QDateTimeEdit::down-arrow:disabled,
QAbstractSpinBox::down-arrow:disabled, QAbstractSpinBox::down-arrow:off {
    image: url($img/$arrow_down_dim);
}
QAbstractSpinBox::up-arrow:disabled, QAbstractSpinBox::up-arrow:off {
    image: url($img/$arrow_up_dim);
}
QComboBox QAbstractItemView {
    background: $menu_bg;
    color: $menu_text;
    border: 1px solid $menu_border;
    selection-background-color: $sel_bg;
    selection-color: $sel_text;
    outline: 0;
}

/* ---- spin boxes and date boxes ---- */
QAbstractSpinBox {
    padding: 1px 3px;
}
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button {
    subcontrol-origin: border;
    width: 16px;
    border: none;
    border-left: 1px solid $edit_border;
    background: $button_bg;
}
QAbstractSpinBox::up-button {
    subcontrol-position: top right;
    border-top-right-radius: 2px;
}
QAbstractSpinBox::down-button {
    subcontrol-position: bottom right;
    border-bottom-right-radius: 2px;
}
QAbstractSpinBox::up-button:hover, QAbstractSpinBox::down-button:hover {
    background: $button_hover;
}
QAbstractSpinBox::up-button:pressed, QAbstractSpinBox::down-button:pressed {
    background: $button_down;
}

/* ---- calendar pop-up ---- */
QCalendarWidget QWidget#qt_calendar_navigationbar {
    background: $cal_nav_bg;
}
QCalendarWidget #qt_calendar_navigationbar QToolButton {
    background: transparent;
    color: $cal_nav_text;
    border: 1px solid transparent;
    border-radius: 3px;
    padding: 2px 6px;
}
QCalendarWidget #qt_calendar_navigationbar QToolButton:hover {
    background: $cal_nav_hover;
    color: $cal_nav_text;
    border-color: $cal_nav_hover_border;
}
QCalendarWidget #qt_calendar_navigationbar QToolButton::menu-indicator {
    image: none;
    width: 0;
}
QCalendarWidget QSpinBox {
    background: $base;
    color: $text;
    selection-background-color: $sel_bg;
    selection-color: $sel_text;
}
QCalendarWidget QAbstractItemView {
    background: $base;
    color: $text;
    alternate-background-color: $alt;
    border: none;
    selection-background-color: $sel_bg;
    selection-color: $sel_text;
}
QCalendarWidget QAbstractItemView:disabled {
    color: $dim;
}
QCalendarWidget QMenu {
    background: $menu_bg;
}

/* ---- group boxes, frames, labels ---- */
QGroupBox {
    border: 1px solid $border;
    border-radius: 3px;
    margin-top: 9px;
    padding-top: 6px;
}
QGroupBox::title {
    subcontrol-origin: margin;
    subcontrol-position: top left;
    left: 8px;
    padding: 0 3px;
    color: $group_title;
}
QFrame[frameShape="4"] {
    border: none;
    border-top: 1px solid $line_dark;
    border-bottom: 1px solid $line_light;
    max-height: 2px;
}
QFrame[frameShape="5"] {
    border: none;
    border-left: 1px solid $line_dark;
    border-right: 1px solid $line_light;
    max-width: 2px;
}

/* ---- push buttons ---- */
QPushButton {
    background: $button_bg;
    color: $button_text;
    border: 1px solid $button_border;
    border-radius: 3px;
    padding: 3px 10px;
    min-height: 16px;
}
QPushButton:hover {
    background: $button_hover;
    border-color: $button_hover_border;
}
QPushButton:pressed, QPushButton:checked {
    background: $button_down;
    border-color: $button_down_border;
    color: $button_down_text;
}
QPushButton:default {
    border: 1px solid $default_border;
    background: $default_bg;
    color: $default_text;
}
QPushButton:default:hover {
    background: $default_hover;
}
QPushButton:focus {
    border-color: $focus_border;
}
QPushButton:flat {
    background: transparent;
    border-color: transparent;
}
QPushButton:flat:hover {
    background: $hot_bg;
    color: $hot_text;
    border-color: $hot_border;
}
QPushButton:disabled {
    background: $disabled_bg;
    border-color: $disabled_border;
    color: $dim;
}

/* ---- progress ---- */
QProgressBar {
    background: $base;
    color: $text;
    border: 1px solid $edit_border;
    border-radius: 3px;
    text-align: center;
    min-height: 14px;
}
QProgressBar::chunk {
    background: $chunk_bg;
    border-radius: 2px;
    margin: 1px;
}

/* ---- tool tips ---- */
QToolTip {
    background: $tip_bg;
    color: $tip_text;
    border: 1px solid $tip_border;
    padding: 2px 4px;
}

/* ---- panels that keep their own light colours ---- */
QLineEdit#edtPath {
    background: $path_bg;
    color: $path_text;
}
QPlainTextEdit#memUpgradeNotes {
    background: $note_bg;
    color: $note_text;
}
$extra'''

# ---------------------------------------------------------------- skins

def with_defaults(d):
    """Tool bar text falls back to the ordinary text colours; the overflow
    arrow is light where the tool bar text is."""
    d.setdefault('toolbar_text', d['text'])
    d.setdefault('toolbar_dim', d['dim'])
    light = d['arrow_down'] == 'arrow-down-light.png'
    d.setdefault('chevron', 'chevron-light.png' if light else 'chevron-dark.png')
    return d

def png_rgba(width, height, pixels):
    """A PNG file of RGBA rows."""
    import struct
    import zlib
    def chunk(kind, data):
        c = kind + data
        return struct.pack('>I', len(data)) + c + struct.pack('>I', zlib.crc32(c) & 0xFFFFFFFF)
    raw = b''.join(b'\x00' + bytes(pixels[y * width * 4:(y + 1) * width * 4]) for y in range(height))
    head = struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', head) + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')

def chevron(colour):
    """Two arrows pointing right, 9 x 7: more commands than fit."""
    r, g, b = (int(colour[i:i + 2], 16) for i in (1, 3, 5))
    w, h = 9, 7
    px = [0] * (w * h * 4)
    for y in range(h):
        for o in (0, 4):
            for x in (o + 3 - abs(y - 3), o + 4 - abs(y - 3)):
                if x < w:
                    px[(y * w + x) * 4:(y * w + x) * 4 + 4] = [r, g, b, 255]
    return png_rgba(w, h, px)

CHEVRONS = {'chevron-light.png': '#f2f4f7', 'chevron-dark.png': '#26292e'}

SKINS = []

# 0: LE4 black -- charcoal and graphite with a cool steel-blue accent.
SKINS.append(dict(
    title='LE4黑: charcoal and graphite, light text, cool steel-blue accent',
    text='#e4e6ea', dim='#7c828c', win='#2e3136', pane='#2a2d31', base='#212327', alt='#272a2f',
    border='#484c54', accent='#4a9be8',
    sel_bg='#2f6fb3', sel_text='#ffffff', sel_grad=grad('#3a80c8', '#2b66a6'), sel_border='#4a92dc',
    sel_idle_bg='#3d434c', sel_idle_text='#e4e6ea',
    item_hover='#33383f', item_hover_text='#ffffff',
    menubar_bg=grad('#3a3d43', '#2f3237'), menubar_text='#e4e6ea', bar_line='#1d1f22',
    hot_bg=grad('#4a5360', '#3b434e'), hot_text='#ffffff', hot_border='#5a6676',
    down_bg=grad('#24405e', '#2c5079'), down_text='#ffffff', down_border='#3f76ad',
    checked_bg=grad('#2c4d72', '#25405e'), checked_text='#ffffff', checked_border='#4a86c4',
    menu_bg='#2a2c31', menu_text='#e4e6ea', menu_border='#55595f', menu_sep='#464a51',
    ind_border='#6a707a', ind_bg='#1c1e21', ind_on_bg='#3a86d4', ind_on_border='#5aa0ea',
    disabled_bg='#2a2c30', disabled_border='#3e4147',
    toolbar_bg=grad('#3b3e44', '#30333a'), toolbar_text='#e4e6ea', toolbar_dim='#737983',
    handle_dark='#1f2124', handle_light='#4d5158',
    status_bg=grad('#33363b', '#2a2c31'), status_text='#c9cdd4', status_sep='#44484f', link='#7cbcff',
    tab_bg=grad('#33363c', '#2b2e33'), tab_text='#b9bec6', tab_hover_bg=grad('#3c4048', '#32363c'),
    tab_hover_text='#ffffff', tab_sel_bg='#2a2d31', tab_sel_text='#ffffff', tab_sel_border='#545962',
    splitter='#3a3d43',
    grid='#353940', head_plain='#33363c', head_bg=grad('#3d4047', '#32353b'), head_text='#dde0e5',
    head_line='#23252a', head_hover=grad('#474b53', '#3b3f46'), head_down=grad('#2b2e33', '#363940'),
    footer_bg='#2f3338', footer_text='#e8eaee',
    filter_bg='#3d3a2c', filter_text='#f1e6b8', filter_border='#6b6446', filter_btn=grad('#4a4636', '#3f3b2d'),
    sb_track='#26282c', sb_handle_v=grad('#50555e', '#474c54', vertical=False),
    sb_handle_h=grad('#50555e', '#474c54'), sb_handle_border='#3a3e45', sb_handle_hover='#5d636d',
    edit_border='#4f545c', edit_hover='#68707b', readonly_bg='#2a2d31',
    button_bg=grad('#454950', '#393c42'), button_text='#e8eaee', button_border='#24262a',
    button_hover=grad('#50555d', '#42464d'), button_hover_border='#5a6676',
    button_down=grad('#2d3035', '#383b41'), button_down_border='#1d1f22', button_down_text='#ffffff',
    default_bg=grad('#3d5570', '#30465e'), default_border='#4a9be8', default_text='#ffffff',
    default_hover=grad('#46617f', '#37506b'), focus_border='#4a9be8',
    arrow_down='arrow-down-light.png', arrow_up='arrow-up-light.png',
    arrow_down_dim='arrow-down-dim-dark.png', arrow_up_dim='arrow-up-dim-dark.png',
    cal_nav_bg=grad('#3a4a5c', '#2c3946'), cal_nav_text='#ffffff', cal_nav_hover=grad('#4a5f76', '#3b4d60'),
    cal_nav_hover_border='#5a7a9c',
    group_title='#8cc2f5', line_dark='#1f2124', line_light='#464a51',
    chunk_bg=grad('#5aa8f0', '#2f78c4'),
    tip_bg='#3a3f47', tip_text='#f0f2f5', tip_border='#6a7482',
    path_bg='#3a3527', path_text='#f5ecd0', note_bg='#34302a', note_text='#f2ead6',
    extra='',
))

# 1: LE4 blue -- pale blue surfaces, dark text, mid-blue accent.
SKINS.append(dict(
    title='LE4蓝: pale blue surfaces, dark text, mid-blue accent',
    text='#15273d', dim='#8796a8', win='#dde8f5', pane='#eef4fb', base='#ffffff', alt='#f2f7fd',
    border='#94b2d6', accent='#2f73c4',
    sel_bg='#3d7fcc', sel_text='#ffffff', sel_grad=grad('#5a97dc', '#3574c2'), sel_border='#2c66ad',
    sel_idle_bg='#cfdff2', sel_idle_text='#15273d',
    item_hover='#e3eefb', item_hover_text='#15273d',
    menubar_bg=grad('#f1f7fe', '#c9dcf3'), menubar_text='#15273d', bar_line='#9fbbde',
    hot_bg=grad('#fdfeff', '#cde1f8'), hot_text='#0f2540', hot_border='#7ea6d8',
    down_bg=grad('#b3cff0', '#cfe1f7'), down_text='#0f2540', down_border='#5d8cc8',
    checked_bg=grad('#c7dcf5', '#dbe8f8'), checked_text='#0f2540', checked_border='#6f9bd2',
    menu_bg='#fbfdff', menu_text='#15273d', menu_border='#8aa9cf', menu_sep='#c6d7ec',
    ind_border='#7f9fc6', ind_bg='#ffffff', ind_on_bg='#3d7fcc', ind_on_border='#2c66ad',
    disabled_bg='#e9eef4', disabled_border='#c0cedd',
    toolbar_bg=grad('#eef5fe', '#d2e4f9', '#b3cdee'), toolbar_text='#15273d', toolbar_dim='#8ea0b6',
    handle_dark='#8faed4', handle_light='#ffffff',
    status_bg=grad('#e1ecf9', '#bcd2ee'), status_text='#1d3553', status_sep='#a6bfdf', link='#1856a8',
    tab_bg=grad('#e9f1fb', '#cfe0f4'), tab_text='#2a4260', tab_hover_bg=grad('#f7fbff', '#dcebfb'),
    tab_hover_text='#0f2540', tab_sel_bg='#eef4fb', tab_sel_text='#0f2540', tab_sel_border='#86a8d3',
    splitter='#c3d6ee',
    grid='#d6e2f0', head_plain='#e4eefa', head_bg=grad('#f6f9fe', '#d9e6f6'), head_text='#1d3553',
    head_line='#a9c1de', head_hover=grad('#ffffff', '#e3eefc'), head_down=grad('#c6daf2', '#dae7f7'),
    footer_bg='#e4eefa', footer_text='#15273d',
    filter_bg='#fff7d6', filter_text='#3b2f00', filter_border='#d8c27a', filter_btn=grad('#fffcea', '#f5e7b2'),
    sb_track='#e8f0f9', sb_handle_v=grad('#c3d8f1', '#a9c5e8', vertical=False),
    sb_handle_h=grad('#c3d8f1', '#a9c5e8'), sb_handle_border='#8eaed6', sb_handle_hover='#8fb3e0',
    edit_border='#9ab4d4', edit_hover='#6f9bd2', readonly_bg='#eef3f9',
    button_bg=grad('#fbfdff', '#e2edf9', '#d2e2f5'), button_text='#15273d', button_border='#8eabd0',
    button_hover=grad('#ffffff', '#e9f3fe', '#d6e7fb'), button_hover_border='#5d8cc8',
    button_down=grad('#bcd4f1', '#d3e3f7'), button_down_border='#4f7fbd', button_down_text='#0f2540',
    default_bg=grad('#f4f9ff', '#d4e6fb', '#bed8f7'), default_border='#2f73c4', default_text='#0f2540',
    default_hover=grad('#ffffff', '#e0eefd', '#c9e0fa'), focus_border='#2f73c4',
    arrow_down='arrow-down-dark.png', arrow_up='arrow-up-dark.png',
    arrow_down_dim='arrow-down-dim-light.png', arrow_up_dim='arrow-up-dim-light.png',
    cal_nav_bg=grad('#5c98dc', '#2f6fbe'), cal_nav_text='#ffffff', cal_nav_hover=grad('#79adea', '#4583cf'),
    cal_nav_hover_border='#a9cbf3',
    group_title='#1f5aa3', line_dark='#a3bcdc', line_light='#ffffff',
    chunk_bg=grad('#6ea8ea', '#2f6fbe'),
    tip_bg='#f4f8fe', tip_text='#15273d', tip_border='#7f9fc6',
    path_bg='#fffbf0', path_text='#000000', note_bg='#ffffe1', note_text='#000000',
    extra='',
))

# 2: Longhorn -- silver-grey with soft green/teal, gently glossy bars and tabs.
SKINS.append(dict(
    title='Longhorn: silver-grey surfaces, soft green and teal accents, gently glossy bars',
    text='#1d2624', dim='#8b9592', win='#e3e6e5', pane='#f1f3f2', base='#ffffff', alt='#f1f6f4',
    border='#a6b1ae', accent='#2e9483',
    sel_bg='#3b9d8a', sel_text='#ffffff', sel_grad=grad('#58b4a0', '#33907d'), sel_border='#2a7f6e',
    sel_idle_bg='#d3e6e0', sel_idle_text='#1d2624',
    item_hover='#e4f2ed', item_hover_text='#1d2624',
    menubar_bg=gloss('#fafcfb', '#e9efec', '#d9e3de', '#cfdbd5'), menubar_text='#1d2624', bar_line='#a9b3b0',
    hot_bg=gloss('#f7fcf9', '#e2f4ea', '#cdebdc', '#d9f1e4'), hot_text='#123a2e', hot_border='#7fbea5',
    down_bg=gloss('#cfe9dc', '#bfe1cf', '#acd8c1', '#bfe2cf'), down_text='#123a2e', down_border='#5fa88a',
    checked_bg=gloss('#e7f5ee', '#d5eee1', '#c3e6d4', '#d0ecde'), checked_text='#123a2e', checked_border='#6fb496',
    menu_bg='#fafbfb', menu_text='#1d2624', menu_border='#9aa6a2', menu_sep='#d0d7d5',
    ind_border='#8e9b97', ind_bg='#ffffff', ind_on_bg='#3b9d8a', ind_on_border='#2a7f6e',
    disabled_bg='#eceeed', disabled_border='#c4cac8',
    toolbar_bg=gloss('#fbfdfc', '#e8efeb', '#d5e0da', '#c8d6cf'), toolbar_text='#1d2624', toolbar_dim='#949d9a',
    handle_dark='#a2aeaa', handle_light='#ffffff',
    status_bg=gloss('#eef3f1', '#dde7e2', '#cbd9d2', '#c2d2ca'), status_text='#2a3431', status_sep='#b3bcb9',
    link='#17735f',
    tab_bg=gloss('#f8faf9', '#e9edeb', '#dce2e0', '#e2e7e5'), tab_text='#34403c',
    tab_hover_bg=gloss('#ffffff', '#eef8f2', '#dcf0e5', '#e6f5ec'),
    tab_hover_text='#123a2e', tab_sel_bg=grad('#ffffff', '#f1f3f2'), tab_sel_text='#0f2b23',
    tab_sel_border='#97a5a1',
    splitter='#cdd3d1',
    grid='#dde3e1', head_plain='#e8ecea', head_bg=gloss('#fbfcfc', '#eff2f1', '#e2e7e5', '#e8ecea'),
    head_text='#26302d', head_line='#b1bbb8', head_hover=gloss('#f7fcf9', '#e7f6ee', '#d5efe2', '#e0f3e9'),
    head_down=grad('#cfe6db', '#e0efe8'),
    footer_bg='#e8ecea', footer_text='#1d2624',
    filter_bg='#eef7e6', filter_text='#24401a', filter_border='#a9c995', filter_btn=grad('#fbfff8', '#dcedd0'),
    sb_track='#eceeed', sb_handle_v=grad('#dfe5e3', '#c6cfcc', vertical=False),
    sb_handle_h=grad('#dfe5e3', '#c6cfcc'), sb_handle_border='#a6b1ae', sb_handle_hover='#b4d9cc',
    edit_border='#a3aeab', edit_hover='#6fb496', readonly_bg='#f1f3f2',
    button_bg=gloss('#fdfefe', '#f0f2f1', '#e1e6e4', '#e8ecea'), button_text='#1d2624', button_border='#99a5a1',
    button_hover=gloss('#f7fcf9', '#e6f6ed', '#d1eedf', '#dff3e8'), button_hover_border='#6fb496',
    button_down=gloss('#cfe9dc', '#c1e2d0', '#b0d9c3', '#c2e3d1'), button_down_border='#4f9a7c',
    button_down_text='#123a2e',
    default_bg=gloss('#f6fbf8', '#e3f2ea', '#cfe8db', '#dbeee3'), default_border='#2e9483', default_text='#0f2b23',
    default_hover=gloss('#f7fcf9', '#e6f6ed', '#d1eedf', '#dff3e8'), focus_border='#2e9483',
    arrow_down='arrow-down-dark.png', arrow_up='arrow-up-dark.png',
    arrow_down_dim='arrow-down-dim-light.png', arrow_up_dim='arrow-up-dim-light.png',
    cal_nav_bg=gloss('#74c2ad', '#4eae95', '#3a9a81', '#47a68c'), cal_nav_text='#ffffff',
    cal_nav_hover=grad('#86d0bb', '#5bb79e'), cal_nav_hover_border='#c2ecdf',
    group_title='#1f7464', line_dark='#aab4b1', line_light='#ffffff',
    chunk_bg=gloss('#8fd6b8', '#62c09c', '#47ad86', '#5abb95'),
    tip_bg='#f7faf8', tip_text='#1d2624', tip_border='#8e9b97',
    path_bg='#fffbf0', path_text='#000000', note_bg='#ffffe1', note_text='#000000',
    extra='',
))

# 3: Vista black -- near-black glass with blue-cyan highlights.
SKINS.append(dict(
    title='Vista黑: near-black glossy bars and menu bar with blue-cyan highlights',
    text='#e8eaed', dim='#6f757e', win='#1e2023', pane='#1a1c1e', base='#141517', alt='#1a1c1f',
    border='#3c3f44', accent='#2fb2ec',
    sel_bg='#1d7fc0', sel_text='#ffffff', sel_grad=gloss('#4ab8ee', '#2b98d8', '#1a7fc1', '#2290cf'),
    sel_border='#58c4f5',
    sel_idle_bg='#33383f', sel_idle_text='#e8eaed',
    item_hover='#1f2f3c', item_hover_text='#ffffff',
    menubar_bg=gloss('#5a5e64', '#33363b', '#131416', '#202225'), menubar_text='#f2f3f5', bar_line='#000000',
    hot_bg=gloss('#5fc4f2', '#2c9ad7', '#136fae', '#2590cf'), hot_text='#ffffff', hot_border='#7fd3fa',
    down_bg=gloss('#13548a', '#1a6aa6', '#12588f', '#1d72b0'), down_text='#ffffff', down_border='#3fa6e3',
    checked_bg=gloss('#2a4c68', '#1f3e58', '#142e45', '#1c3a54'), checked_text='#ffffff', checked_border='#3f9ad0',
    menu_bg='#1b1c1f', menu_text='#e8eaed', menu_border='#4a4e55', menu_sep='#3a3d42',
    ind_border='#5e646d', ind_bg='#101113', ind_on_bg='#1f8fd3', ind_on_border='#58c4f5',
    disabled_bg='#1c1d20', disabled_border='#303237',
    toolbar_bg=gloss('#505359', '#2e3034', '#111214', '#1c1e21'), toolbar_text='#f2f3f5', toolbar_dim='#6c727b',
    handle_dark='#000000', handle_light='#5a5e64',
    status_bg=gloss('#3d4045', '#26282b', '#111214', '#1a1b1e'), status_text='#d2d6dc', status_sep='#3a3d42',
    link='#5cc8ff',
    tab_bg=gloss('#45484d', '#2c2e32', '#17181a', '#202225'), tab_text='#c2c7ce',
    tab_hover_bg=gloss('#4f7d9d', '#2e5d80', '#173f5e', '#21506f'), tab_hover_text='#ffffff',
    tab_sel_bg=gloss('#3a3d42', '#26282c', '#1d1f22', '#1a1c1e'), tab_sel_text='#ffffff',
    tab_sel_border='#50545b',
    splitter='#2a2c30',
    grid='#2b2e32', head_plain='#222427',
    head_bg=gloss('#4a4d52', '#2e3034', '#1a1b1e', '#222427'), head_text='#e8eaed', head_line='#050506',
    head_hover=gloss('#4d7c9d', '#2c5a7c', '#163a57', '#204a69'), head_down=grad('#12344f', '#1d4a6b'),
    footer_bg='#222428', footer_text='#eef0f2',
    filter_bg='#2e2a1a', filter_text='#f5e3a0', filter_border='#6b5f2e', filter_btn=grad('#403a24', '#2f2a19'),
    sb_track='#17181a', sb_handle_v=grad('#4b4f56', '#34373c', vertical=False),
    sb_handle_h=grad('#4b4f56', '#34373c'), sb_handle_border='#0a0a0b', sb_handle_hover='#2a86c2',
    edit_border='#3f434a', edit_hover='#2a86c2', readonly_bg='#1c1e21',
    button_bg=gloss('#55585e', '#3a3c41', '#202225', '#2b2d31'), button_text='#f2f3f5', button_border='#060607',
    button_hover=gloss('#5fc4f2', '#2c9ad7', '#136fae', '#2590cf'), button_hover_border='#7fd3fa',
    button_down=gloss('#13548a', '#1a6aa6', '#12588f', '#1d72b0'), button_down_border='#3fa6e3',
    button_down_text='#ffffff',
    default_bg=gloss('#4f6f8a', '#2f5170', '#183650', '#23445f'), default_border='#2fb2ec', default_text='#ffffff',
    default_hover=gloss('#5fc4f2', '#2c9ad7', '#136fae', '#2590cf'), focus_border='#2fb2ec',
    arrow_down='arrow-down-light.png', arrow_up='arrow-up-light.png',
    arrow_down_dim='arrow-down-dim-dark.png', arrow_up_dim='arrow-up-dim-dark.png',
    cal_nav_bg=gloss('#505359', '#2e3034', '#111214', '#1c1e21'), cal_nav_text='#ffffff',
    cal_nav_hover=gloss('#5fc4f2', '#2c9ad7', '#136fae', '#2590cf'), cal_nav_hover_border='#7fd3fa',
    group_title='#5cc8ff', line_dark='#000000', line_light='#3a3d42',
    chunk_bg=gloss('#7fd6fb', '#3cb2ee', '#1a8ad0', '#2aa0e0'),
    tip_bg='#26292e', tip_text='#f2f3f5', tip_border='#2fb2ec',
    path_bg='#2e2a1f', path_text='#f5e9c4', note_bg='#26231d', note_text='#f0e6cc',
    extra='',
))

# 4: Vista white -- white and silver glass with sky-blue highlights.
SKINS.append(dict(
    title='Vista白: white and silver glossy surfaces with sky-blue highlights',
    text='#1b1b1b', dim='#9a9fa6', win='#eef1f5', pane='#fbfcfd', base='#ffffff', alt='#f5f8fc',
    border='#b3bac4', accent='#3399ff',
    sel_bg='#cce6ff', sel_text='#0b2a4a', sel_grad=grad('#e6f2fe', '#c4e0fc'), sel_border='#84b9ec',
    sel_idle_bg='#e4e9ef', sel_idle_text='#1b1b1b',
    item_hover='#eef6fe', item_hover_text='#1b1b1b',
    menubar_bg=gloss('#ffffff', '#f3f5f8', '#e3e8ee', '#e9edf2'), menubar_text='#1b1b1b', bar_line='#b6bdc7',
    hot_bg=gloss('#f4faff', '#e1f0fd', '#c8e3fb', '#d8ecfd'), hot_text='#0b2a4a', hot_border='#7eb4ea',
    down_bg=gloss('#c2dcf5', '#b3d3f2', '#9cc6ee', '#b0d3f3'), down_text='#0b2a4a', down_border='#5c92c8',
    checked_bg=gloss('#e3f0fc', '#d4e8fb', '#bfdcf8', '#cde4fa'), checked_text='#0b2a4a', checked_border='#6ca3db',
    menu_bg='#fcfcfd', menu_text='#1b1b1b', menu_border='#97a0ad', menu_sep='#dde2e8',
    ind_border='#8e97a3', ind_bg='#ffffff', ind_on_bg='#3399ff', ind_on_border='#1f7ad6',
    disabled_bg='#f1f3f6', disabled_border='#ccd2da',
    toolbar_bg=gloss('#ffffff', '#f4f6f9', '#e4e9ef', '#edf0f4'), toolbar_text='#1b1b1b', toolbar_dim='#9aa0a8',
    handle_dark='#aeb6c1', handle_light='#ffffff',
    status_bg=gloss('#fbfcfd', '#eef1f5', '#e1e6ec', '#e8ecf1'), status_text='#2b3440', status_sep='#c3c9d2',
    link='#0a64c8',
    tab_bg=gloss('#fdfdfe', '#eef1f5', '#e0e5eb', '#e7ebf0'), tab_text='#333b45',
    tab_hover_bg=gloss('#f4faff', '#e1f0fd', '#c8e3fb', '#d8ecfd'), tab_hover_text='#0b2a4a',
    tab_sel_bg='#fbfcfd', tab_sel_text='#000000', tab_sel_border='#9aa4b1',
    splitter='#dce1e8',
    grid='#e1e6ec', head_plain='#f1f3f6', head_bg=gloss('#ffffff', '#f5f7fa', '#e8ecf1', '#eef1f5'),
    head_text='#2b3440', head_line='#c3cad3', head_hover=gloss('#f4faff', '#e6f3fe', '#d3eafd', '#e0f0fe'),
    head_down=grad('#cfe4f8', '#e3effb'),
    footer_bg='#f1f3f6', footer_text='#1b1b1b',
    filter_bg='#fff8dc', filter_text='#3b3000', filter_border='#dcc98a', filter_btn=grad('#fffdf2', '#f7ebc2'),
    sb_track='#f1f3f6', sb_handle_v=gloss('#fbfcfd', '#eceff3', '#dfe4ea', '#e7ebf0'),
    sb_handle_h=gloss('#fbfcfd', '#eceff3', '#dfe4ea', '#e7ebf0'), sb_handle_border='#a9b1bc',
    sb_handle_hover='#cfe6fc',
    edit_border='#abb3be', edit_hover='#7eb4ea', readonly_bg='#f4f6f9',
    button_bg=gloss('#fbfbfb', '#f0f0f0', '#e2e4e7', '#d9dce0'), button_text='#1b1b1b', button_border='#8a929c',
    button_hover=gloss('#eaf6fd', '#d9f0fc', '#bee6fd', '#a7d9f5'), button_hover_border='#3c7fb1',
    button_down=gloss('#e5f4fc', '#c4e5f6', '#98d1ef', '#68b3db'), button_down_border='#2c628b',
    button_down_text='#0b2a4a',
    default_bg=gloss('#f2f9fe', '#e0f1fc', '#c6e6fa', '#b3dbf5'), default_border='#3399ff', default_text='#0b2a4a',
    default_hover=gloss('#eaf6fd', '#d9f0fc', '#bee6fd', '#a7d9f5'), focus_border='#3399ff',
    arrow_down='arrow-down-dark.png', arrow_up='arrow-up-dark.png',
    arrow_down_dim='arrow-down-dim-light.png', arrow_up_dim='arrow-up-dim-light.png',
    cal_nav_bg=gloss('#f4faff', '#e1f0fd', '#c8e3fb', '#d8ecfd'), cal_nav_text='#0b2a4a',
    cal_nav_hover=gloss('#ffffff', '#eef7ff', '#d9ecfd', '#e6f3fe'), cal_nav_hover_border='#7eb4ea',
    group_title='#1d5fa8', line_dark='#c3cad3', line_light='#ffffff',
    chunk_bg=gloss('#a5e27a', '#6fcc3f', '#4fb424', '#63c535'),
    tip_bg='#fbfcfd', tip_text='#1b1b1b', tip_border='#8e97a3',
    path_bg='#fffbf0', path_text='#000000', note_bg='#ffffe1', note_text='#000000',
    extra='',
))


def main():
    preview = None
    if '--preview' in sys.argv:
        preview = sys.argv[sys.argv.index('--preview') + 1]
        os.makedirs(preview, exist_ok=True)
    tmpl = string.Template(TEMPLATE)
    for n, s in enumerate(SKINS):
        s = with_defaults(dict(s))
        targets = [(OUT, ':/skins')] + ([(preview, OUT)] if preview else [])
        for target, img in targets:
            text = tmpl.substitute(s, img=img)
            with open(os.path.join(target, 'skin%d.qss' % n), 'w', encoding='utf-8') as f:
                f.write(text)
    for name, colour in CHEVRONS.items():
        with open(os.path.join(OUT, name), 'wb') as f:
            f.write(chevron(colour))


main()
