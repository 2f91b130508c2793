#pragma once
// Finds the one object of a window by its object name, as tests reach widgets
// the window keeps to itself. Throws (the test fails with the name) when there
// is none or more than one, so a renamed or duplicated name shows at once.
#include <QObject>
#include <QString>

#include <stdexcept>

namespace orvtest {

template <class T> T* byName(const QObject* root, const QString& name) {
    const QList<T*> found = root->findChildren<T*>(name);
    if (found.size() != 1)
        throw std::runtime_error(
            QString("%1 objects named \"%2\" of the wanted type").arg(found.size()).arg(name).toStdString());
    return found.front();
}

} // namespace orvtest
