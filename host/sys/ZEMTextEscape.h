#pragma once
// The backslash escapes that the host's quoted texts share (message catalogues, preference
// files, session records): \" \\ \n \r \t. Each format may add its own on top.

// The character that `escaped` stands for after a backslash, or -1 when it is none of these.
inline int ZEMDecodeSimpleEscape(char escaped) {
  switch (escaped) {
    case '"': return '"';
    case '\\': return '\\';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return -1;
  }
}
