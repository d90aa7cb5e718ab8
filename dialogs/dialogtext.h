// Texts of dialogs for the user interface: the dialog table by dialog id and
// control id, the string table by string id, converted from the code page.
// Mnemonics ('&') are kept; Qt reads them as Windows did.
#pragma once

#include <QString>

#include <string>

// Code-page text to and from the user interface.
QString ToUi(const std::string& text);
std::string FromUi(const QString& text);
// A text that may hold a printer name of the catalogue: as ToUi, but the
// stand-by printer's name reads as itself whatever bytes the code page gave it.
QString CatalogueTextToUi(const std::string& text);

// Dialog id of the texts every dialog shares (OK, Cancel, Help, Apply): a
// control without a text of its own dialog takes the one here.
constexpr unsigned kCommonDialogTexts = 0;
// Control 0 of a dialog is its caption.
QString DialogText(unsigned dialogId, unsigned controlId);
// A string of the string table.
QString ResText(unsigned stringId);
