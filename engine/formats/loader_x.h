// LoaderX: the reader of DirectX model files in their text form.
//
// A file becomes one mesh: each Mesh template a surface (split further by its
// material list), its vertices placed by the FrameTransformMatrix of every
// frame around it, and Material templates brushes with an optional texture.
// Frames, animation and skinning are not kept.
//
// The format's text is read as if prepared (control bytes dropped, blanks
// beside braces dropped), but no prepared copy is made: the tree of templates
// is parsed over views of the bytes as read, and each step reads its view as
// the prepared text would hold it (a header broken over lines is one word, a
// number broken over lines or by blanks is one number). A template's
// children are the templates nested in its body, for the kinds whose bodies
// hold templates (frames, meshes, material lists); other kinds keep their
// whole body as data. Nesting deeper than kMaxDepth fails the load.
//
// Only the text form is read ("xof " + "0302" or "0303" + "txt "). Binary and
// compressed files, and anything that is not a DirectX file, give null and
// one "Error: " line naming the form found.
//
// Counts and indices in the file are never trusted: a count larger than the
// numbers present reads what is there, a face naming a vertex the mesh does
// not have is skipped, normals and coordinates past the vertex count and
// material entries past the triangles are ignored. A mesh of more vertices
// than 16-bit corners address continues in further surfaces of the same
// brush, so no triangle is lost.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Entity;
class Mesh;

class LoaderX {
 public:
  static constexpr int kMaxDepth = 128;

  struct Template {
    std::string type;       // the type word, lower-cased
    std::string name;       // the second header word, or empty
    std::string_view data;  // frames and meshes: the body up to its first word;
                            // other kinds: the whole body (as read)
    std::vector<Template> children;
  };

  // Loads the file; null (after one "Error: " line) when it does not open or
  // is not a DirectX text file.
  static Mesh* LoadX(const std::string& file, Entity* parent = nullptr);

  // ---- Steps, public for tests -------------------------------------------
  // Drops every byte 0-31, then every blank that stands beside a brace (runs
  // of blanks included).
  static std::string PrepareText(std::string_view text);
  // Parses text, as read or prepared (the same tree), into the children of a
  // root template (type ""). False when templates nest deeper than kMaxDepth.
  static bool ParseTemplates(std::string_view text, Template& root);
  // The template itself when its type matches, then its descendants in file
  // order; a search for a type other than "mesh" does not enter meshes below
  // the starting template.
  static std::vector<const Template*> FindTemplates(const Template& t, std::string_view type);
  // Position of the "}" closing a brace opened just before the text; -1 when
  // the text never closes it.
  static long FindBlockEnd(std::string_view text);
  // Position of the first letter A-Z or a-z that is not the exponent mark of
  // a number (its neighbours looked at past control bytes); -1 when there is
  // none.
  static long FirstLetter(std::string_view text);
  // The pieces between the delimiters, empty pieces and the last included.
  static std::vector<std::string_view> SplitString(std::string_view text, char delimiter);
  // Numbers as the C library's atof and atoi read a text's prefix, in the C
  // locale whatever the process locale (malformed text reads 0).
  static double ToDouble(std::string_view text);
  static int ToInt(std::string_view text);
};
