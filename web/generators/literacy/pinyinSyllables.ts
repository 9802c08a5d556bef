// Pinyin spelling: tone marks, initial/final split and the table of Mandarin syllables that the
// literacy tables are checked against.

/** The plain vowel, then its forms for tones 1 to 4. */
export const toneMarks: Readonly<Record<string, readonly [string, string, string, string]>> = {
  a: ["ā", "á", "ǎ", "à"],
  o: ["ō", "ó", "ǒ", "ò"],
  e: ["ē", "é", "ě", "è"],
  i: ["ī", "í", "ǐ", "ì"],
  u: ["ū", "ú", "ǔ", "ù"],
  ü: ["ǖ", "ǘ", "ǚ", "ǜ"],
};

const markedToPlain = new Map<string, { vowel: string; tone: number }>();
for (const [vowel, forms] of Object.entries(toneMarks)) forms.forEach((f, k) => markedToPlain.set(f, { vowel, tone: k + 1 }));

/**
 * Puts the tone mark on the vowel that carries it: a, else o, else e, else the last of i, u, ü.
 * addToneMark("gui", 3) is "guǐ"; a syllable without those vowels comes back unchanged.
 */
export function addToneMark(syllable: string, tone: number): string {
  const chars = [...syllable];
  let at = chars.indexOf("a");
  if (at < 0) at = chars.indexOf("o");
  if (at < 0) at = chars.indexOf("e");
  if (at < 0) {
    for (let k = chars.length - 1; k >= 0; k--) {
      if (chars[k] === "i" || chars[k] === "u" || chars[k] === "ü") {
        at = k;
        break;
      }
    }
  }
  const forms = at >= 0 ? toneMarks[chars[at]!] : undefined;
  if (!forms || tone < 1 || tone > 4) return syllable;
  chars[at] = forms[tone - 1]!;
  return chars.join("");
}

/** The syllable without its tone mark, and the tone (0 for neutral). */
export function stripTone(syllable: string): { plain: string; tone: number } {
  let tone = 0;
  let plain = "";
  for (const ch of syllable) {
    const m = markedToPlain.get(ch);
    if (m) {
      tone = m.tone;
      plain += m.vowel;
    } else plain += ch;
  }
  return { plain, tone };
}

const twoLetterInitials = ["zh", "ch", "sh"];
const oneLetterInitials = new Set("bpmfdtnlgkhjqxrzcsyw");

/** splitSyllable("zhāng") is {initial "zh", final "āng"}; "ài" has an empty initial. */
export function splitSyllable(syllable: string): { initial: string; final: string } {
  const two = syllable.slice(0, 2);
  if (twoLetterInitials.includes(two)) return { initial: two, final: syllable.slice(2) };
  const first = [...syllable][0];
  if (first !== undefined && oneLetterInitials.has(first)) return { initial: first, final: syllable.slice(first.length) };
  return { initial: "", final: syllable };
}

// Every syllable of standard Mandarin (toneless, ü written after n and l only), by initial.
const syllableTable: Readonly<Record<string, string>> = {
  "": "a ai an ang ao e ei en eng er o ou",
  b: "ba bai ban bang bao bei ben beng bi bian biao bie bin bing bo bu",
  p: "pa pai pan pang pao pei pen peng pi pian piao pie pin ping po pou pu",
  m: "ma mai man mang mao me mei men meng mi mian miao mie min ming miu mo mou mu",
  f: "fa fan fang fei fen feng fo fou fu",
  d: "da dai dan dang dao de dei den deng di dia dian diao die ding diu dong dou du duan dui dun duo",
  t: "ta tai tan tang tao te teng ti tian tiao tie ting tong tou tu tuan tui tun tuo",
  n: "na nai nan nang nao ne nei nen neng ni nian niang niao nie nin ning niu nong nou nu nuan nuo nü nüe",
  l: "la lai lan lang lao le lei leng li lia lian liang liao lie lin ling liu lo long lou lu luan lun luo lü lüe",
  g: "ga gai gan gang gao ge gei gen geng gong gou gu gua guai guan guang gui gun guo",
  k: "ka kai kan kang kao ke kei ken keng kong kou ku kua kuai kuan kuang kui kun kuo",
  h: "ha hai han hang hao he hei hen heng hong hou hu hua huai huan huang hui hun huo",
  j: "ji jia jian jiang jiao jie jin jing jiong jiu ju juan jue jun",
  q: "qi qia qian qiang qiao qie qin qing qiong qiu qu quan que qun",
  x: "xi xia xian xiang xiao xie xin xing xiong xiu xu xuan xue xun",
  zh: "zha zhai zhan zhang zhao zhe zhei zhen zheng zhi zhong zhou zhu zhua zhuai zhuan zhuang zhui zhun zhuo",
  ch: "cha chai chan chang chao che chen cheng chi chong chou chu chua chuai chuan chuang chui chun chuo",
  sh: "sha shai shan shang shao she shei shen sheng shi shou shu shua shuai shuan shuang shui shun shuo",
  r: "ran rang rao re ren reng ri rong rou ru rua ruan rui run ruo",
  z: "za zai zan zang zao ze zei zen zeng zi zong zou zu zuan zui zun zuo",
  c: "ca cai can cang cao ce cen ceng ci cong cou cu cuan cui cun cuo",
  s: "sa sai san sang sao se sen seng si song sou su suan sui sun suo",
  y: "ya yan yang yao ye yi yin ying yo yong you yu yuan yue yun",
  w: "wa wai wan wang wei wen weng wo wu",
};

export const mandarinSyllables: ReadonlySet<string> = new Set(Object.values(syllableTable).flatMap((s) => s.split(" ")));

/** The 23 initials and the 24 finals of the school tables (ü written with its dots). */
export const standardInitials: readonly string[] = "b p m f d t n l g k h j q x zh ch sh r z c s y w".split(" ");
export const standardFinals: readonly string[] = "a o e i u ü ai ei ui ao ou iu ie üe er an en in un ün ang eng ing ong".split(" ");

/**
 * Whether a tone-marked syllable is a Mandarin syllable written in precomposed characters with at
 * most one mark, standing on the vowel addToneMark would choose.
 */
export function isWellFormedSyllable(syllable: string): boolean {
  if (syllable !== syllable.normalize("NFC") || /[\u0300-\u036f]/u.test(syllable)) return false;
  const { plain, tone } = stripTone(syllable);
  const marks = [...syllable].filter((ch) => markedToPlain.has(ch)).length;
  if (marks > 1 || !mandarinSyllables.has(plain)) return false;
  return tone === 0 ? marks === 0 : addToneMark(plain, tone) === syllable;
}
