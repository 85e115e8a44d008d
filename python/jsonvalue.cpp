/*
 * Parses JSON text by recursive descent, building the Python objects as it goes. One Reader moves
 * forward through the text and is shared by the parsers: Value looks at the next character and
 * hands over to the parser for that kind, and Object and Array call Value again for what they
 * hold. Each parser returns a reference its caller owns, or null with a Python error set, so a
 * failure unwinds through the containers, which release what they had built. The GIL must be held
 * throughout.
 */
#include "python/jsonvalue.h"

#include <charconv>
#include <cstdint>
#include <string>

namespace binding {
namespace {

namespace py = pybind11;

// Bounds the recursion, and with it the stack used. The outermost value has depth 0, so 33 values
// may lie one inside the other and the next is refused.
constexpr int MaxDepth = 32;

struct Reader {
  const char* At;
  const char* End;
  std::string Text;  // a string's bytes, reused
};

// Returns null so that a parser can set the error and leave in one expression.
PyObject* Refuse(const char* what) {
  PyErr_Format(PyExc_ValueError, "not a document of the program's writer: %s", what);
  return nullptr;
}

void SkipBlanks(Reader& r) {
  while (r.At < r.End && (*r.At == ' ' || *r.At == '\n' || *r.At == '\r' || *r.At == '\t')) ++r.At;
}

// On false the blanks are passed but the character is still there, so the caller can test for
// another one.
bool Take(Reader& r, char c) {
  SkipBlanks(r);
  if (r.At < r.End && *r.At == c) {
    ++r.At;
    return true;
  }
  return false;
}

// c is at most 0x10FFFF and no surrogate, as String makes sure. For U+20AC the three-byte arm
// gives 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C, that is E2 82 AC.
void AppendUtf8(std::string& text, uint32_t c) {
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | c >> 6);
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    text += static_cast<char>(0xE0 | c >> 12);
    text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | c >> 18);
    text += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool Hex4(Reader& r, uint32_t& value) {
  if (r.End - r.At < 4) return false;
  auto [end, error] = std::from_chars(r.At, r.At + 4, value, 16);
  // from_chars stops at the first character that is no hex digit without calling it an error, so
  // for 12G4 only the comparison of end shows that digits are missing.
  if (error != std::errc() || end != r.At + 4) return false;
  r.At += 4;
  return true;
}

// After the opening quote.
PyObject* String(Reader& r) {
  r.Text.clear();
  while (r.At < r.End && *r.At != '"') {
    char c = *r.At++;
    if (c != '\\') {
      r.Text += c;
      continue;
    }
    // A backslash as the last character leaves the loop, and the check after it refuses the
    // string.
    if (r.At == r.End) break;
    char e = *r.At++;
    switch (e) {
      case '"': case '\\': case '/': r.Text += e; break;
      case 'b': r.Text += '\b'; break;
      case 'f': r.Text += '\f'; break;
      case 'n': r.Text += '\n'; break;
      case 'r': r.Text += '\r'; break;
      case 't': r.Text += '\t'; break;
      case 'u': {
        uint32_t c1 = 0, c2 = 0;
        if (!Hex4(r, c1)) return Refuse("a bad \\u escape");
        if (c1 >= 0xD800 && c1 < 0xDC00 && r.End - r.At >= 6 && r.At[0] == '\\' && r.At[1] == 'u') {
          r.At += 2;
          if (!Hex4(r, c2) || c2 < 0xDC00 || c2 >= 0xE000) return Refuse("a bad surrogate pair");
          c1 = 0x10000 + ((c1 - 0xD800) << 10) + (c2 - 0xDC00);
        } else if (c1 >= 0xD800 && c1 < 0xE000) {
          return Refuse("a lone surrogate");
        }
        AppendUtf8(r.Text, c1);
        break;
      }
      default: return Refuse("a bad escape");
    }
  }
  if (r.At == r.End) return Refuse("a string without its end");
  ++r.At;
  // Bytes outside escapes were copied unchecked; the strict decoding raises here if they are not
  // UTF-8.
  return PyUnicode_DecodeUTF8(r.Text.data(), static_cast<Py_ssize_t>(r.Text.size()), "strict");
}

// An integer as int, a number with a fraction or an exponent as float,
// both rounded as Python's json rounds them (correctly).
PyObject* Number(Reader& r) {
  int64_t value = 0;
  auto [end, error] = std::from_chars(r.At, r.End, value);
  // For 12.5 the integer read stops at the point with 12, so the number is read again from its
  // start as a double.
  if (error == std::errc() && !(end < r.End && (*end == '.' || *end == 'e' || *end == 'E'))) {
    r.At = end;
    return PyLong_FromLongLong(value);
  }
  double real = 0;
  auto [realEnd, realError] = std::from_chars(r.At, r.End, real);
  if (realError != std::errc()) return Refuse("a number out of range");
  r.At = realEnd;
  return PyFloat_FromDouble(real);
}

PyObject* Literal(Reader& r, std::string_view word, PyObject* value) {
  if (static_cast<size_t>(r.End - r.At) < word.size() || std::string_view(r.At, word.size()) != word)
    return Refuse("an unknown word");
  r.At += word.size();
  // The caller will release this reference like that of any other value, so the shared object
  // needs one more.
  Py_INCREF(value);
  return value;
}

PyObject* Value(Reader& r, int depth);

PyObject* Object(Reader& r, int depth) {
  PyObject* dict = PyDict_New();
  if (dict == nullptr || Take(r, '}')) return dict;
  // The body runs again after each comma, so a comma just before the closing brace is refused for
  // want of a name.
  do {
    PyObject* key = Take(r, '"') ? String(r) : Refuse("a member without a name");
    PyObject* value = key != nullptr && Take(r, ':') ? Value(r, depth + 1) : nullptr;
    // value is null either because Value failed, with its error already set, or because the colon
    // is missing, with none set yet; the first error must not be overwritten.
    if (key != nullptr && value == nullptr && !PyErr_Occurred()) Refuse("a member without a colon");
    // The dict takes references of its own, so key and value are released below whether or not
    // they were stored. A repeated name keeps its last value.
    bool stored = value != nullptr && PyDict_SetItem(dict, key, value) == 0;
    Py_XDECREF(key);
    Py_XDECREF(value);
    if (!stored) {
      Py_DECREF(dict);
      return nullptr;
    }
  } while (Take(r, ','));
  if (Take(r, '}')) return dict;
  Py_DECREF(dict);
  return Refuse("an object without its end");
}

PyObject* Array(Reader& r, int depth) {
  PyObject* list = PyList_New(0);
  if (list == nullptr || Take(r, ']')) return list;
  do {
    PyObject* value = Value(r, depth + 1);
    bool stored = value != nullptr && PyList_Append(list, value) == 0;
    Py_XDECREF(value);
    if (!stored) {
      Py_DECREF(list);
      return nullptr;
    }
  } while (Take(r, ','));
  if (Take(r, ']')) return list;
  Py_DECREF(list);
  return Refuse("an array without its end");
}

PyObject* Value(Reader& r, int depth) {
  if (depth > MaxDepth) return Refuse("nesting too deep");
  SkipBlanks(r);
  if (r.At == r.End) return Refuse("a value missing");
  switch (*r.At) {
    case '{': ++r.At; return Object(r, depth);
    case '[': ++r.At; return Array(r, depth);
    case '"': ++r.At; return String(r);
    case 't': return Literal(r, "true", Py_True);
    case 'f': return Literal(r, "false", Py_False);
    case 'n': return Literal(r, "null", Py_None);
    // Whatever else stands here is tried as a number, so the bracket after a trailing comma in an
    // array is refused there.
    default: return Number(r);
  }
}

}  // namespace

py::object PythonValueOf(std::string_view json) {
  Reader r{json.data(), json.data() + json.size(), {}};
  PyObject* value = Value(r, 0);
  if (value != nullptr) {
    SkipBlanks(r);
    // Only blanks may follow, so two documents in one text are refused; DocumentsOfLines splits
    // its lines first.
    if (r.At != r.End) {
      Py_DECREF(value);
      value = Refuse("more after the document");
    }
  }
  if (value == nullptr) throw py::error_already_set();
  // value is already an owned reference, so it is handed over without counting it again.
  return py::reinterpret_steal<py::object>(value);
}

}  // namespace binding
