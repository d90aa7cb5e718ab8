// Copying and comparing the working copies of dialogs and undo actions: a
// record with CopyFrom / IsEqual (the label format) uses those, any other
// record its assignment and ==.
#pragma once

template <class T>
void CopyRecord(T& to, const T& from)
{
    if constexpr (requires { to.CopyFrom(from); })
        to.CopyFrom(from);
    else
        to = from;
}

template <class T>
bool SameRecord(const T& a, const T& b)
{
    if constexpr (requires { a.IsEqual(b); })
        return a.IsEqual(b);
    else
        return a == b;
}
