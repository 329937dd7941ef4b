/*
 * Stores each text by appending its UTF-16 units to one shared buffer and recording the buffer's
 * new length as that entry's end. After "ab" and "cde" the ends are 2 and 5.
 */
#include "texttable.h"

#include <limits>
#include <stdexcept>

TTextTable::TTextTable(std::initializer_list<QString> texts) { *this = texts; }

TTextTable& TTextTable::operator=(std::initializer_list<QString> texts)
{
    clear();
    for (const QString& t : texts)
        push_back(t);
    return *this;
}

QString TTextTable::at(size_t i) const
{
    if (i >= size())
        throw std::out_of_range("TTextTable::at");
    return (*this)[i];
}

void TTextTable::push_back(const QString& text)
{
    const size_t n = size_t(text.size());
    // Subtracting keeps the check itself from overflowing, and it comes before either vector
    // changes.
    if (n > std::numeric_limits<uint32_t>::max() - units_.size())
        throw std::length_error("TTextTable::push_back");
    units_.insert(units_.end(), text.utf16(), text.utf16() + n);
    ends_.push_back(uint32_t(units_.size()));
}

void TTextTable::clear()
{
    units_.clear();
    ends_.clear();
}

void TTextTable::reserve(size_t entries, size_t units)
{
    ends_.reserve(entries);
    units_.reserve(units);
}
