// The XML store in memory: parsing, writing, entities, nodes and the name index.

#include <gtest/gtest.h>

#include "uErrors.h"
#include "uMemXml.h"

namespace {

std::string RoundTrip(const std::string& AText) {
  TMemXml xml("");
  xml.SetText(AText);
  std::string out;
  xml.GetText(out);
  return out;
}

struct TParseCase {
  const char* m_sName;
  std::string m_sInput;
  std::string m_sWritten;
};

class MemXmlParse : public testing::TestWithParam<TParseCase> {};

TEST_P(MemXmlParse, WritesWhatItRead) { EXPECT_EQ(RoundTrip(GetParam().m_sInput), GetParam().m_sWritten); }

const TParseCase kParseCases[] = {
    {"Empty", "", "<?xml?>\r\n"},
    {"NoTags", "just text", "<?xml?>\r\n"},
    {"UnclosedTag", "<a", "<?xml?>\r\n"},
    {"Prolog", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><a/>",
     "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<a/>\r\n"},
    {"Nested", "<a x=\"1\"><b><c>t</c></b><d/></a>",
     "<?xml?>\r\n<a x=\"1\">\r\n\t<b>\r\n\t\t<c>t</c>\r\n\t</b>\r\n\t<d/>\r\n</a>\r\n"},
    {"WhitespaceBetweenTagsIgnored", "\r\n  <a>\r\n\t<b/>\r\n</a>\r\n", "<?xml?>\r\n<a>\r\n\t<b/>\r\n</a>\r\n"},
    {"LeafTextUntrimmed", "<a>  hi  </a>", "<?xml?>\r\n<a>  hi  </a>\r\n"},
    {"TextBeforeChildDropped", "<a>pre<b/>post</a>", "<?xml?>\r\n<a>\r\n\t<b/>\r\n</a>\r\n"},
    {"TextNotClosedDropped", "<a>text<b>", "<?xml?>\r\n<a>\r\n\t<b/>\r\n</a>\r\n"},
    {"Entities", "<a v=\"&lt;auto&gt;\">x &amp; &quot;y&quot; &apos;</a>",
     "<?xml?>\r\n<a v=\"&lt;auto&gt;\">x &amp; &quot;y&quot; &apos;</a>\r\n"},
    {"NumericReferenceKept", "<a>&#65;&amp;&AMP;</a>", "<?xml?>\r\n<a>&amp;#65;&amp;&amp;AMP;</a>\r\n"},
    {"GreaterInText", "<a>x>y</a>", "<?xml?>\r\n<a>x&gt;y</a>\r\n"},
    {"UnquotedValueSkipped", "<a x=1 y=\"2\" z='3'/>", "<?xml?>\r\n<a y=\"2\"/>\r\n"},
    {"OneSpaceAfterEquals", "<a x= \"1\" y=  \"2\"/>", "<?xml?>\r\n<a x=\"1\"/>\r\n"},
    {"UnclosedQuote", "<a x=\"1/>", "<?xml?>\r\n<a/>\r\n"},
    {"RepeatedAttributes", "<a x=\"1\" X=\"2\"/>", "<?xml?>\r\n<a x=\"1\" X=\"2\"/>\r\n"},
    {"EmptyValueKept", "<a x=\"\"/>", "<?xml?>\r\n<a x=\"\"/>\r\n"},
    {"AttributeNameTrimmed", "<a \t\r\nx\t=\"1\"/>", "<?xml?>\r\n<a x=\"1\"/>\r\n"},
    {"NameEndsOnlyAtSpace", "<a\tb=\"1\"/>", "<?xml?>\r\n<a\tb=\"1\"/>\r\n"},
    {"UnclosedElements", "<a><b>", "<?xml?>\r\n<a>\r\n\t<b/>\r\n</a>\r\n"},
    {"StrayClosingTags", "</x></y><a/>", "<?xml?>\r\n<a/>\r\n"},
    {"ClosingNameNotChecked", "<a><b></a><c/>", "<?xml?>\r\n<a>\r\n\t<b/>\r\n\t<c/>\r\n</a>\r\n"},
    {"BareSlashClosingIgnored", "<a></><b/>", "<?xml?>\r\n<a>\r\n\t<b/>\r\n</a>\r\n"},
    {"CommentStaysOpen", "<!-- note --><a/>", "<?xml?>\r\n<!-->\r\n\t<a/>\r\n</!-->\r\n"},
    {"QuestionTagOpens", "<?pi?><a/>", "<?xml?>\r\n<?pi>\r\n\t<a/>\r\n</?pi>\r\n"},
    {"Doctype", "<?xml version=\"1.0\"?><!DOCTYPE Pellox [<!ENTITY e \"v\">]><Pellox/>",
     "<?xml version=\"1.0\"?>\r\n<!DOCTYPE Pellox [<!ENTITY e \"v\">]>\r\n<Pellox/>\r\n"},
    {"LaterDoctypeWins", "<!DOCTYPE a><!DOCTYPE b><x/>", "<?xml?>\r\n<!DOCTYPE b>\r\n<x/>\r\n"},
    {"DoctypeToEndOfText", "<!DOCTYPE a [<x>", "<?xml?>\r\n<!DOCTYPE a [<x>\r\n"},
    {"DoctypeCaseMatters", "<!doctype a><x/>", "<?xml?>\r\n<!doctype>\r\n\t<x/>\r\n</!doctype>\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Dialect, MemXmlParse, testing::ValuesIn(kParseCases),
                         [](const auto& AInfo) { return std::string(AInfo.param.m_sName); });

// Whether a text was well-formed: the parse takes every text as before and
// only says whether it was damaged.
struct TFormedCase {
  const char* m_sName;
  std::string m_sText;
  bool m_fDamaged;
};

class MemXmlDamaged : public testing::TestWithParam<TFormedCase> {};

TEST_P(MemXmlDamaged, SaysWhetherTheTextWasWellFormed) {
  TMemXml xml("");
  xml.SetText(GetParam().m_sText);
  EXPECT_EQ(xml.Damaged(), GetParam().m_fDamaged);
  xml.Clear();
  EXPECT_FALSE(xml.Damaged());
}

const TFormedCase kFormedCases[] = {
    {"Written", RoundTrip("<a x=\"&lt;auto&gt;\"><b>t &amp; u</b><c/></a>"), false},
    {"Prolog", "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<Pellox/>\r\n", false},
    {"Comments", "<!-- before --><a><!-- in --><b/></a><!-- after -->", false},
    {"ProcessingInstruction", "<?pi x?><a><?pi?></a>", false},
    {"DoctypeWithSubset", "<!DOCTYPE a [<!ENTITY e \"<v>\">]><a>&e;</a>", false},
    {"SingleQuotes", "<a x='1' y = \"2\"/>", false},
    {"CharacterReferences", "<a x=\"&#65;\">&#x41;&#66;</a>", false},
    {"Cdata", "<a><![CDATA[<not> & a tag]]></a>", false},
    {"CyrillicNames", "<\xD0\xAF \xD0\xB8=\"1\"></\xD0\xAF>", false},
    {"SpaceInClosingTag", "<a></a >", false},
    {"Empty", "", true},
    {"NoElement", "<?xml version=\"1.0\"?>", true},
    {"TextOnly", "just text", true},
    {"CutInTag", "<a><b x=\"1\"", true},
    {"CutInValue", "<a x=\"1", true},
    {"Unclosed", "<a><b>", true},
    {"OtherName", "<a></b>", true},
    {"NameInOtherCase", "<a></A>", true},
    {"StrayClosing", "</x><a/>", true},
    {"TwoRoots", "<a/><b/>", true},
    {"TextAfterRoot", "<a/>junk", true},
    {"UnquotedValue", "<a x=1/>", true},
    {"NoSpaceBeforeAttribute", "<a x=\"1\"y=\"2\"/>", true},
    {"RepeatedAttribute", "<a x=\"1\" x=\"2\"/>", true},
    {"LessInValue", "<a x=\"<\"/>", true},
    {"BareAmpersand", "<a>x & y</a>", true},
    {"UnendedReference", "<a>&amp</a>", true},
    {"LessInText", "<a>x < y</a>", true},
    {"UnclosedComment", "<a/><!-- note", true},
    {"UnclosedCdata", "<a><![CDATA[x</a>", true},
    {"CdataOutsideRoot", "<![CDATA[x]]><a/>", true},
    {"UnclosedDoctype", "<!DOCTYPE a [<!ENTITY e \"v\">", true},
};

INSTANTIATE_TEST_SUITE_P(Table, MemXmlDamaged, testing::ValuesIn(kFormedCases),
                         [](const auto& AInfo) { return std::string(AInfo.param.m_sName); });

// A file cut anywhere before the end of its root element is damaged; what
// follows the root's closing tag is only white space.
TEST(MemXml, EveryCutOfADocumentIsDamaged) {
  const std::string whole = RoundTrip(
      "<?xml version=\"1.0\" encoding=\"windows-1251\"?><Pellox><AppDoc version=\"1.0\" port=\"&lt;auto&gt;\" "
      "model=\"pv2k\"><pv2k mode=\"2\"><key num=\"A1B2C3D4E5F6\" block=\"5\"/><RdKeys written=\"True\">"
      "<Item1>011122334455</Item1><Item2>021122334455</Item2></RdKeys></pv2k></AppDoc></Pellox>");
  const size_t end = whole.find("</Pellox>") + 9;
  for (size_t cut = 0; cut <= whole.size(); ++cut) {
    TMemXml xml("");
    xml.SetText(whole.substr(0, cut));
    EXPECT_EQ(xml.Damaged(), cut < end) << cut << ": " << whole.substr(0, cut);
  }
}

TEST(MemXml, ParsedValuesAreDecoded) {
  TMemXml xml("");
  xml.SetText("<a v=\"&lt;auto&gt;\" w=\"&#65;\">  x &amp; y </a>");
  TMXNode* a = xml.RootNode().ChildNodes().GetNodeByName("a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetNodeAttr("v"), "<auto>");
  EXPECT_EQ(a->GetNodeAttr("w"), "&#65;");
  EXPECT_EQ(a->GetNodeText(), "  x & y ");
}

TEST(MemXml, SetTextKeepsOldPrologAttributes) {
  TMemXml xml("");
  xml.SetText("<?xml version=\"1.0\"?><a/><!DOCTYPE a>");
  xml.SetText("<?xml version=\"1.1\" encoding=\"x\"?><b/>");
  const auto& attrs = xml.RootNode().Attrs();
  ASSERT_EQ(attrs.size(), 3u);
  EXPECT_EQ(attrs[0], TMXNode::TAttr("version", "1.0"));
  EXPECT_EQ(attrs[1], TMXNode::TAttr("version", "1.1"));
  EXPECT_EQ(attrs[2], TMXNode::TAttr("encoding", "x"));
  EXPECT_EQ(xml.RootNode().ChildNodes().Count(), 1);
  EXPECT_EQ(xml.DocType(), "");
}

TEST(MemXml, ClearKeepsProlog) {
  TMemXml xml("");
  xml.SetText("<?xml version=\"1.0\"?><!DOCTYPE a><a/>");
  xml.Clear();
  std::string out;
  xml.GetText(out);
  EXPECT_EQ(out, "<?xml version=\"1.0\"?>\r\n");
}

TEST(MemXml, EncodeCopiesEverythingElse) {
  TMemXml xml("");
  std::string odd = std::string("\t\r\n\x01\xD0\xAF", 6) + "\"&'<>";
  EXPECT_EQ(xml.EncodeXmlValue(odd, true), std::string("\t\r\n\x01\xD0\xAF", 6) + "&quot;&amp;&apos;&lt;&gt;");
  EXPECT_EQ(xml.DecodeXmlValue(xml.EncodeXmlValue(odd, false), false), odd);
}

TEST(MXNode, SetNodeAttrKeepsPlaceTakesCaseEmptyRemoves) {
  TMXNode n;
  n.SetNodeAttr("a", "1");
  n.SetNodeAttr("b", "2");
  n.SetNodeAttr("A", "3");
  ASSERT_EQ(n.Attrs().size(), 2u);
  EXPECT_EQ(n.Attrs()[0], TMXNode::TAttr("A", "3"));
  EXPECT_EQ(n.GetNodeAttr("a"), "3");
  EXPECT_TRUE(n.AttrExists("B"));
  n.SetNodeAttr("B", "");
  EXPECT_FALSE(n.AttrExists("b"));
  EXPECT_EQ(n.GetNodeAttr("b"), "");
  n.RemoveNodeAttr("missing");
  n.RemoveNodeAttr("a");
  EXPECT_TRUE(n.Attrs().empty());
}

TEST(MXNode, ChildrenByName) {
  TMXNode n;
  TMXNode* first = n.AddNode("Item");
  TMXNode* second = n.AddNode("ITEM");
  EXPECT_NE(first, second);
  EXPECT_TRUE(n.NodeExists("item"));
  EXPECT_EQ(n.ChildNodes().GetNodeByName("iTeM"), first);
  n.EraseNode("item");
  EXPECT_EQ(n.ChildNodes().GetNodeByName("item"), second);
  n.EraseNode("nothing");
  EXPECT_EQ(n.ChildNodes().Count(), 1);
  n.ClearNodes();
  EXPECT_FALSE(n.NodeExists("item"));
  EXPECT_EQ(n.ChildNodes().GetNodeByName("item"), nullptr);
}

TEST(MXNodeList, IndexFollowsEveryChange) {
  TMXNodeList list;
  for (int i = 0; i < 600; ++i) list.AddNode("n" + std::to_string(i));
  for (int i = 0; i < 600; ++i) ASSERT_EQ(list.IndexOf("N" + std::to_string(i)), i);
  list.Delete(0);
  EXPECT_EQ(list.IndexOf("n0"), -1);
  EXPECT_EQ(list.IndexOf("n1"), 0);
  list.AddNode("n1");
  EXPECT_EQ(list.IndexOf("n1"), 0);
  EXPECT_EQ(list.Names(list.Count() - 1), "n1");
  list.Clear();
  EXPECT_EQ(list.IndexOf("n1"), -1);
  EXPECT_EQ(list.IndexOf(""), -1);
}

TEST(MXNodeList, CyrillicNamesIgnoreCase) {
  TMXNodeList list;
  TMXNode* node = list.AddNode("Настройки");
  EXPECT_EQ(list.GetNodeByName("НАСТРОЙКИ"), node);
  EXPECT_EQ(list.GetNodeByName("настройки"), node);
  EXPECT_EQ(list.GetNodeByName("настройка"), nullptr);
}

TEST(MXNodeList, FindNodeCreatesPath) {
  TMemXml xml("");
  TMXNodeList& top = xml.RootNode().ChildNodes();
  EXPECT_EQ(top.FindNode("Pellox\\AppDoc", false), nullptr);
  EXPECT_EQ(top.Count(), 0);
  TMXNode* doc = top.FindNode("Pellox\\AppDoc", true);
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(top.Count(), 1);
  EXPECT_EQ(top.Names(0), "Pellox");
  EXPECT_EQ(top.GetNode(0)->ChildNodes().GetNodeByName("AppDoc"), doc);
  EXPECT_EQ(top.FindNode("pellox\\APPDOC", false), doc);
  // Empty names are names like any other.
  TMXNode* odd = top.FindNode("a\\\\b\\", true);
  EXPECT_EQ(top.FindNode("a\\\\b\\", false), odd);
  EXPECT_NE(top.GetNodeByName("a")->ChildNodes().GetNodeByName(""), nullptr);
}

TEST(MXNodeList, PreconditionsAreAssertions) {
  TMXNodeList list;
  EXPECT_THROW(list.FindNode("", true), EAssertionFailed);
  EXPECT_THROW(list.GetNode(0), EAssertionFailed);
  TMXNode* n = list.AddNode("a");
  EXPECT_THROW(list.GetNode(1), EAssertionFailed);
  EXPECT_THROW(list.GetNode(-1), EAssertionFailed);
  n->AddNode("b");
  EXPECT_THROW(n->SetNodeText("x"), EAssertionFailed);
}

TEST(MemXml, DeepNestingIsCapped) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "<a>";
  TMemXml xml("");
  xml.SetText(text);
  int depth = 0;
  const TMXNode* node = &xml.RootNode();
  while (node->ChildNodes().Count() > 0) {
    node = node->ChildNodes().GetNode(node->ChildNodes().Count() - 1);
    ++depth;
  }
  EXPECT_EQ(depth, 257);  // 256 open levels, then the rest side by side
  std::string out;
  xml.GetText(out);
  EXPECT_LT(out.size(), 2u << 20);
}

TEST(MemXml, HugeAttributeValue) {
  std::string value(8 << 20, 'v');
  TMemXml xml("");
  xml.SetText("<a x=\"" + value + "\" y=\"1\">" + value + "</a>");
  TMXNode* a = xml.RootNode().ChildNodes().GetNode(0);
  EXPECT_EQ(a->GetNodeAttr("x").size(), value.size());
  EXPECT_EQ(a->GetNodeAttr("y"), "1");
  EXPECT_EQ(a->GetNodeText().size(), value.size());
}

struct TValueCase {
  const char* m_sText;
  bool m_fBool;  // with default true
  bool m_fBoolDefFalse;
  bool m_fIsInt;
  int32_t m_nInt;
};

class XmlValues : public testing::TestWithParam<TValueCase> {};

TEST_P(XmlValues, Read) {
  const TValueCase& c = GetParam();
  EXPECT_EQ(XmlStrToBool(c.m_sText, true), c.m_fBool);
  EXPECT_EQ(XmlStrToBool(c.m_sText, false), c.m_fBoolDefFalse);
  int32_t v = 12345;
  EXPECT_EQ(XmlStrToInt(c.m_sText, v), c.m_fIsInt);
  EXPECT_EQ(v, c.m_fIsInt ? c.m_nInt : 12345);
}

INSTANTIATE_TEST_SUITE_P(
    Table, XmlValues,
    testing::Values(TValueCase{"True", true, true, false, 0}, TValueCase{"tRUE", true, true, false, 0},
                    TValueCase{"False", false, false, false, 0}, TValueCase{"FALSE", false, false, false, 0},
                    TValueCase{"0", false, false, true, 0}, TValueCase{"1", true, true, true, 1},
                    TValueCase{"-7", true, true, true, -7}, TValueCase{"+7", true, true, true, 7},
                    TValueCase{"000", false, false, true, 0}, TValueCase{"2147483647", true, true, true, 2147483647},
                    TValueCase{"-2147483648", true, true, true, INT32_MIN},
                    TValueCase{"2147483648", true, true, false, 0},
                    TValueCase{"99999999999999999999", true, true, false, 0}, TValueCase{"", true, false, false, 0},
                    TValueCase{"yes", true, false, false, 0}, TValueCase{" 1", true, false, false, 0},
                    TValueCase{"1 ", true, false, false, 0}, TValueCase{"+-1", true, false, false, 0},
                    TValueCase{"-", true, false, false, 0}, TValueCase{"0x10", true, false, false, 0},
                    TValueCase{"1.5", true, false, false, 0}));

TEST(XmlValues, BoolsAreWrittenAsWords) {
  EXPECT_EQ(XmlBoolToStr(true), "True");
  EXPECT_EQ(XmlBoolToStr(false), "False");
}

}  // namespace
