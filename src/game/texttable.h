#pragma once
// A growable table of UTF-16 texts kept in one block, so that an entry costs its characters
// and an offset, not a string object and an allocation of its own: the player's idioms can
// be a million short records. Reads give a QString, as a table of QStrings would.
#include <QString>
#include <QStringView>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <vector>

class TTextTable {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = QString;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = QString;
        const_iterator() = default;
        const_iterator(const TTextTable* table, size_t i) : table_(table), i_(i) {}
        QString operator*() const { return (*table_)[i_]; }
        const_iterator& operator++()
        {
            ++i_;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++i_;
            return old;
        }
        bool operator==(const const_iterator& o) const { return i_ == o.i_; }

    private:
        const TTextTable* table_ = nullptr;
        size_t i_ = 0;
    };

    TTextTable() = default;
    TTextTable(std::initializer_list<QString> texts);
    TTextTable& operator=(std::initializer_list<QString> texts);

    size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    QString operator[](size_t i) const { return View(i).toString(); }
    // Throws std::out_of_range past the end, as a vector's at() does.
    QString at(size_t i) const;
    QString back() const { return (*this)[size() - 1]; }
    // The text in place, valid until the table next grows.
    QStringView View(size_t i) const
    {
        const uint32_t begin = i == 0 ? 0 : ends_[i - 1];
        return QStringView(units_.data() + begin, qsizetype(ends_[i] - begin));
    }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // Throws std::length_error when the table would pass 4 G characters.
    void push_back(const QString& text);
    void clear();
    // Room for entries entries of units characters in all, so that filling it takes no
    // more than that.
    void reserve(size_t entries, size_t units);

    bool operator==(const TTextTable& o) const { return ends_ == o.ends_ && units_ == o.units_; }

private:
    std::vector<char16_t> units_;
    std::vector<uint32_t> ends_; // one past each entry's last character
};
