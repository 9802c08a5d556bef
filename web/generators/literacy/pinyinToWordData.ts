// The dictation words of the pinyin-to-word sheet, per grade in bank order, with the readings a
// teacher checks: the word's own reading, neutral tones unmarked, 一 and 不 as they are read.
export type GradeKey = "g1" | "g2" | "g3";

export interface GradeWord {
  word: string;
  /** One tone-marked syllable per character. */
  py: readonly string[];
}

const table = (rows: string): GradeWord[] =>
  rows
    .trim()
    .split("\n")
    .map((line) => {
      const [word, ...py] = line.trim().split(" ");
      return { word: word!, py };
    });

export const gradeWordBanks: Readonly<Record<GradeKey, readonly GradeWord[]>> = {
  g1: table(`
    学习 xué xí
    同学 tóng xué
    朋友 péng you
    老师 lǎo shī
    学校 xué xiào
    天空 tiān kōng
    太阳 tài yáng
    月亮 yuè liang
    白云 bái yún
    大地 dà dì
    爸爸 bà ba
    妈妈 mā ma
    哥哥 gē ge
    姐姐 jiě jie
    弟弟 dì di
    早上 zǎo shang
    晚上 wǎn shang
    今天 jīn tiān
    明天 míng tiān
    苹果 píng guǒ
    西瓜 xī guā
    香蕉 xiāng jiāo
    小鸟 xiǎo niǎo
    小猫 xiǎo māo
    小狗 xiǎo gǒu
    大象 dà xiàng
    老虎 lǎo hǔ
    花朵 huā duǒ
    树叶 shù yè
    雨点 yǔ diǎn
  `),
  g2: table(`
    美丽 měi lì
    高兴 gāo xìng
    快乐 kuài lè
    帮助 bāng zhù
    认真 rèn zhēn
    仔细 zǐ xì
    勇敢 yǒng gǎn
    聪明 cōng ming
    诚实 chéng shí
    春天 chūn tiān
    夏天 xià tiān
    秋天 qiū tiān
    冬天 dōng tiān
    森林 sēn lín
    河流 hé liú
    高山 gāo shān
    大海 dà hǎi
    草原 cǎo yuán
    知识 zhī shi
    努力 nǔ lì
    进步 jìn bù
    成功 chéng gōng
    故事 gù shi
    图画 tú huà
    音乐 yīn yuè
    游戏 yóu xì
    运动 yùn dòng
    温暖 wēn nuǎn
    寒冷 hán lěng
    明亮 míng liàng
  `),
  g3: table(`
    灿烂 càn làn
    鲜艳 xiān yàn
    茂盛 mào shèng
    宽阔 kuān kuò
    观察 guān chá
    发现 fā xiàn
    思考 sī kǎo
    想象 xiǎng xiàng
    创造 chuàng zào
    友谊 yǒu yì
    团结 tuán jié
    合作 hé zuò
    分享 fēn xiǎng
    关心 guān xīn
    喜欢 xǐ huan
    熟悉 shú xī
    勤劳 qín láo
    节约 jié yuē
    礼貌 lǐ mào
    诚恳 chéng kěn
    五颜六色 wǔ yán liù sè
    万里无云 wàn lǐ wú yún
    一心一意 yì xīn yí yì
    兴高采烈 xìng gāo cǎi liè
    各种各样 gè zhǒng gè yàng
    绿树成荫 lǜ shù chéng yīn
    百花齐放 bǎi huā qí fàng
    鸟语花香 niǎo yǔ huā xiāng
  `),
};
