import { describe, expect, it } from "vitest";
import { poemRows } from "./poem75Data";

// The 75 poems as primary-school readers print them, written out here from those readers (not
// from the sheet's table), so a changed character in any line of the table shows as a difference.
// Punctuation is left to the table; the characters and the line breaks are compared.
const reviewed: ReadonlyArray<readonly [slug: string, text: string]> = [
  ["jiangnan", "江南可采莲，莲叶何田田。鱼戏莲叶间。鱼戏莲叶东，鱼戏莲叶西，鱼戏莲叶南，鱼戏莲叶北。"],
  ["chang-ge-xing", "青青园中葵，朝露待日晞。阳春布德泽，万物生光辉。常恐秋节至，焜黄华叶衰。百川东到海，何时复西归？少壮不努力，老大徒伤悲。"],
  ["chi-le-ge", "敕勒川，阴山下，天似穹庐，笼盖四野。天苍苍，野茫茫，风吹草低见牛羊。"],
  ["yong-e", "鹅，鹅，鹅，曲项向天歌。白毛浮绿水，红掌拨清波。"],
  ["feng-wind", "解落三秋叶，能开二月花。过江千尺浪，入竹万竿斜。"],
  ["yong-liu", "碧玉妆成一树高，万条垂下绿丝绦。不知细叶谁裁出，二月春风似剪刀。"],
  ["hui-xiang-ou-shu", "少小离家老大回，乡音无改鬓毛衰。儿童相见不相识，笑问客从何处来。"],
  ["liang-zhou-ci-wang-zhihuan", "黄河远上白云间，一片孤城万仞山。羌笛何须怨杨柳，春风不度玉门关。"],
  ["deng-guan-que-lou", "白日依山尽，黄河入海流。欲穷千里目，更上一层楼。"],
  ["chun-xiao", "春眠不觉晓，处处闻啼鸟。夜来风雨声，花落知多少。"],
  ["liang-zhou-ci-wang-han", "葡萄美酒夜光杯，欲饮琵琶马上催。醉卧沙场君莫笑，古来征战几人回？"],
  ["chu-sai", "秦时明月汉时关，万里长征人未还。但使龙城飞将在，不教胡马度阴山。"],
  ["furong-lou-song-xinjian", "寒雨连江夜入吴，平明送客楚山孤。洛阳亲友如相问，一片冰心在玉壶。"],
  ["lu-chai", "空山不见人，但闻人语响。返景入深林，复照青苔上。"],
  ["song-yuan-er-shi-anxi", "渭城朝雨浥轻尘，客舍青青柳色新。劝君更尽一杯酒，西出阳关无故人。"],
  ["jiuyue-jiuri-yi-shandong-xiongdi", "独在异乡为异客，每逢佳节倍思亲。遥知兄弟登高处，遍插茱萸少一人。"],
  ["jing-ye-si", "床前明月光，疑是地上霜。举头望明月，低头思故乡。"],
  ["gu-lang-yue-xing", "小时不识月，呼作白玉盘。又疑瑶台镜，飞在青云端。"],
  ["wang-lushan-pubu", "日照香炉生紫烟，遥看瀑布挂前川。飞流直下三千尺，疑是银河落九天。"],
  ["zeng-wang-lun", "李白乘舟将欲行，忽闻岸上踏歌声。桃花潭水深千尺，不及汪伦送我情。"],
  ["huanghelou-song-menghaoran", "故人西辞黄鹤楼，烟花三月下扬州。孤帆远影碧空尽，唯见长江天际流。"],
  ["zaofa-baidicheng", "朝辞白帝彩云间，千里江陵一日还。两岸猿声啼不住，轻舟已过万重山。"],
  ["wang-tianmenshan", "天门中断楚江开，碧水东流至此回。两岸青山相对出，孤帆一片日边来。"],
  ["bie-dong-da", "千里黄云白日曛，北风吹雁雪纷纷。莫愁前路无知己，天下谁人不识君。"],
  ["jueju-liang-ge-huangli", "两个黄鹂鸣翠柳，一行白鹭上青天。窗含西岭千秋雪，门泊东吴万里船。"],
  ["chun-ye-xi-yu", "好雨知时节，当春乃发生。随风潜入夜，润物细无声。野径云俱黑，江船火独明。晓看红湿处，花重锦官城。"],
  ["jueju-chiri-jiangshan-li", "迟日江山丽，春风花草香。泥融飞燕子，沙暖睡鸳鸯。"],
  ["jiangpan-dubu-xunhua", "黄四娘家花满蹊，千朵万朵压枝低。留连戏蝶时时舞，自在娇莺恰恰啼。"],
  ["youzi-yin", "慈母手中线，游子身上衣。临行密密缝，意恐迟迟归。谁言寸草心，报得三春晖。"],
  ["jiang-xue", "千山鸟飞绝，万径人踪灭。孤舟蓑笠翁，独钓寒江雪。"],
  ["xun-yinzhe-bu-yu", "松下问童子，言师采药去。只在此山中，云深不知处。"],
  ["fengqiao-yebo", "月落乌啼霜满天，江枫渔火对愁眠。姑苏城外寒山寺，夜半钟声到客船。"],
  ["yu-gezi", "西塞山前白鹭飞，桃花流水鳜鱼肥。青箬笠，绿蓑衣，斜风细雨不须归。"],
  ["sai-xia-qu", "月黑雁飞高，单于夜遁逃。欲将轻骑逐，大雪满弓刀。"],
  ["wang-dongting", "湖光秋月两相和，潭面无风镜未磨。遥望洞庭山水翠，白银盘里一青螺。"],
  ["lang-tao-sha", "九曲黄河万里沙，浪淘风簸自天涯。如今直上银河去，同到牵牛织女家。"],
  ["fude-guyuan-cao", "离离原上草，一岁一枯荣。野火烧不尽，春风吹又生。远芳侵古道，晴翠接荒城。又送王孙去，萋萋满别情。"],
  ["chi-shang", "小娃撑小艇，偷采白莲回。不解藏踪迹，浮萍一道开。"],
  ["yi-jiangnan", "江南好，风景旧曾谙。日出江花红胜火，春来江水绿如蓝。能不忆江南？"],
  ["xiaoer-chuidiao", "蓬头稚子学垂纶，侧坐莓苔草映身。路人借问遥招手，怕得鱼惊不应人。"],
  ["min-nong-1", "春种一粒粟，秋收万颗子。四海无闲田，农夫犹饿死。"],
  ["min-nong-2", "锄禾日当午，汗滴禾下土。谁知盘中餐，粒粒皆辛苦。"],
  ["chuzhou-xijian", "独怜幽草涧边生，上有黄鹂深树鸣。春潮带雨晚来急，野渡无人舟自横。"],
  ["zaochun-cheng-shuibu-zhangshiba", "天街小雨润如酥，草色遥看近却无。最是一年春好处，绝胜烟柳满皇都。"],
  ["shan-xing", "远上寒山石径斜，白云生处有人家。停车坐爱枫林晚，霜叶红于二月花。"],
  ["qing-ming", "清明时节雨纷纷，路上行人欲断魂。借问酒家何处有，牧童遥指杏花村。"],
  ["jiangnan-chun", "千里莺啼绿映红，水村山郭酒旗风。南朝四百八十寺，多少楼台烟雨中。"],
  ["feng-bee", "不论平地与山尖，无限风光尽被占。采得百花成蜜后，为谁辛苦为谁甜。"],
  ["chang-e", "云母屏风烛影深，长河渐落晓星沉。嫦娥应悔偷灵药，碧海青天夜夜心。"],
  ["jiangshang-yuzhe", "江上往来人，但爱鲈鱼美。君看一叶舟，出没风波里。"],
  ["yuan-ri", "爆竹声中一岁除，春风送暖入屠苏。千门万户曈曈日，总把新桃换旧符。"],
  ["bochuan-guazhou", "京口瓜洲一水间，钟山只隔数重山。春风又绿江南岸，明月何时照我还。"],
  ["shu-huyin-xiansheng-bi", "茅檐长扫净无苔，花木成畦手自栽。一水护田将绿绕，两山排闼送青来。"],
  ["liuyue-ershiqiri-wanghulou-zuishu", "黑云翻墨未遮山，白雨跳珠乱入船。卷地风来忽吹散，望湖楼下水如天。"],
  ["yin-hushang-chuqing-houyu", "水光潋滟晴方好，山色空蒙雨亦奇。欲把西湖比西子，淡妆浓抹总相宜。"],
  ["huichong-chunjiang-wanjing", "竹外桃花三两枝，春江水暖鸭先知。蒌蒿满地芦芽短，正是河豚欲上时。"],
  ["ti-xilin-bi", "横看成岭侧成峰，远近高低各不同。不识庐山真面目，只缘身在此山中。"],
  ["xiari-jueju", "生当作人杰，死亦为鬼雄。至今思项羽，不肯过江东。"],
  ["shi-er", "死去元知万事空，但悲不见九州同。王师北定中原日，家祭无忘告乃翁。"],
  ["qiuye-jiangxiao-chu-limen", "三万里河东入海，五千仞岳上摩天。遗民泪尽胡尘里，南望王师又一年。"],
  ["sishi-tianyuan-zaxing", "昼出耘田夜绩麻，村庄儿女各当家。童孙未解供耕织，也傍桑阴学种瓜。"],
  ["xiao-chi", "泉眼无声惜细流，树阴照水爱晴柔。小荷才露尖尖角，早有蜻蜓立上头。"],
  ["xiao-chu-jingci-si-song-linzifang", "毕竟西湖六月中，风光不与四时同。接天莲叶无穷碧，映日荷花别样红。"],
  ["chun-ri", "胜日寻芳泗水滨，无边光景一时新。等闲识得东风面，万紫千红总是春。"],
  ["ti-linan-di", "山外青山楼外楼，西湖歌舞几时休？暖风熏得游人醉，直把杭州作汴州。"],
  ["you-yuan-bu-zhi", "应怜屐齿印苍苔，小扣柴扉久不开。春色满园关不住，一枝红杏出墙来。"],
  ["xiangcun-siyue", "绿遍山原白满川，子规声里雨如烟。乡村四月闲人少，才了蚕桑又插田。"],
  ["mo-mei", "吾家洗砚池头树，朵朵花开淡墨痕。不要人夸好颜色，只留清气满乾坤。"],
  ["shihui-yin", "千锤万凿出深山，烈火焚烧若等闲。粉骨碎身浑不怕，要留清白在人间。"],
  ["zhu-shi", "咬定青山不放松，立根原在破岩中。千磨万击还坚劲，任尔东西南北风。"],
  ["suo-jian", "牧童骑黄牛，歌声振林樾。意欲捕鸣蝉，忽然闭口立。"],
  ["cun-ju", "草长莺飞二月天，拂堤杨柳醉春烟。儿童散学归来早，忙趁东风放纸鸢。"],
  ["jihai-zashi", "九州生气恃风雷，万马齐喑究可哀。我劝天公重抖擞，不拘一格降人才。"],
  ["qibu-shi", "煮豆燃豆萁，豆在釜中泣。本是同根生，相煎何太急。"],
  ["guan-shu-you-gan", "半亩方塘一鉴开，天光云影共徘徊。问渠那得清如许？为有源头活水来。"],
];

// The lines of a text as their characters alone: punctuation and spaces end a line.
const lines = (text: string) =>
  text
    .split(/[\s，。？！、；：,.?!;:]+/u)
    .map((l) => l.trim())
    .filter((l) => l.length > 0);

describe("poem texts", () => {
  it("the table holds the 75 reviewed poems, in their order", () => {
    expect(reviewed).toHaveLength(75);
    expect(poemRows.map((r) => r[0])).toEqual(reviewed.map(([slug]) => slug));
  });

  it.each(reviewed)("%s: every line as the readers print it", (slug, text) => {
    const row = poemRows.find((r) => r[0] === slug)!;
    expect(lines(row[6])).toEqual(lines(text));
  });
});
