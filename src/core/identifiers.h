#pragma once

#include <QString>
#include <QStringView>

// The Italian identifier checks: fiscal code, VAT number, payment card, IBAN.
// Pure functions over texts; no widgets.
namespace campionix::Identifiers {

// A personal fiscal code: exactly 16 characters whose last one is the check
// letter of the first 15. Lower case a-z is judged as upper case; a code with
// any character outside "0".."Z" (a blank, a hyphen, an accented letter) is not valid.
bool fiscalCodeValid(QStringView code);

// A VAT number: exactly 11 digits 0-9 whose last one is the check digit of the first ten.
bool vatNumberValid(QStringView number);

// The office that issued a VAT number, from its three-digit code (characters
// 8 to 10 of the number); empty when the code is not a listed office.
QString vatOffice(QStringView code);
// The office code inside an 11-character VAT number (characters 8 to 10).
QStringView vatOfficeCode(QStringView number);

// The "kind" of a payment card number: the digits among its first 20
// single-byte characters pass the Luhn check digit -> first digit minus 2
// (3 -> 1, 4 -> 2, 5 -> 3, 6 -> 4; below 2 negative); otherwise 0.
int cardKind(QStringView text);

// The network of a card of that kind; for kind 1 the first two characters of
// the number choose among the cards beginning with 3. Empty when none matches.
QString cardNetwork(int kind, QStringView trimmedText);

// The ISO 7064 MOD 97-10 remainder of an IBAN: blanks removed, upper case, the
// first "IBAN" deleted, the first four characters moved to the end, letters
// turned into numbers (A = 10 .. Z = 35). 0 when a character other than a
// digit or a letter A-Z is left.
int ibanRemainder(QStringView iban);
inline bool ibanValid(QStringView iban) {
    return ibanRemainder(iban) == 1;
}

} // namespace campionix::Identifiers
