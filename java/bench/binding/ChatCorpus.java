package io.vorn.natives.bench;

import java.util.Random;

/**
 * A deterministic, multilingual corpus of chat lines like those of a Spanish
 * game server: plain and accented Spanish, emoji, Greek, § colour codes, some
 * long spam lines, and about 2% of lines holding a blocked word in some mix
 * of upper and lower case.
 */
final class ChatCorpus {
    private ChatCorpus() {}

    private static final String[] PLAIN = {"hola", "a", "todos", "alguien", "quiere", "tradear", "diamantes",
        "vamos", "al", "nether", "esta", "noche", "buena", "partida", "gg", "donde", "esta", "la", "aldea",
        "vendo", "espadas", "baratas", "necesito", "hierro", "para", "el", "portal", "jaja", "xd", "ok"};
    private static final String[] ACCENTED = {"mañana", "construiré", "castillo", "¿dónde", "está", "aquí",
        "canción", "pingüino", "Ñandú", "también", "rápido", "¡qué", "difícil!", "MONTAÑA", "árbol", "ÉPICO"};
    private static final String[] EMOJI = {"😀", "🔥", "👍", "💎", "⚔️", "🏰", "😂", "❤️", "🎉"};
    private static final String[] GREEK = {"Καλημέρα", "σε", "όλους", "ΣΊΣΥΦΟΣ", "ευχαριστώ", "ΟΔΥΣΣΕΑΣ"};
    private static final String[] COLOURS = {"§a", "§c", "§e", "§l", "§r", "§7", "§4"};
    private static final String[] BLOCKED = {"hacks", "dupe", "xray", "killaura"};

    static String[] generate(int count, long seed) {
        Random rng = new Random(seed);
        String[] lines = new String[count];
        for (int i = 0; i < count; i++) {
            lines[i] = line(rng);
        }
        return lines;
    }

    private static String pick(Random rng, String[] pool) {
        return pool[rng.nextInt(pool.length)];
    }

    private static String line(Random rng) {
        StringBuilder sb = new StringBuilder();
        int kind = rng.nextInt(100);
        int words = 3 + rng.nextInt(10);
        if (kind < 3) {
            // Spam: one phrase repeated, 200 to 600 characters.
            String phrase = pick(rng, PLAIN) + " " + pick(rng, ACCENTED) + " " + pick(rng, EMOJI) + " ";
            int target = 200 + rng.nextInt(400);
            while (sb.length() < target) {
                sb.append(phrase);
            }
        } else {
            for (int w = 0; w < words; w++) {
                if (w > 0) {
                    sb.append(' ');
                }
                int r = rng.nextInt(100);
                if (kind < 35) {
                    sb.append(pick(rng, PLAIN));
                } else if (kind < 65) {
                    sb.append(r < 40 ? pick(rng, ACCENTED) : pick(rng, PLAIN));
                } else if (kind < 80) {
                    sb.append(r < 25 ? pick(rng, EMOJI) : pick(rng, r < 60 ? ACCENTED : PLAIN));
                } else if (kind < 88) {
                    sb.append(r < 60 ? pick(rng, GREEK) : pick(rng, PLAIN));
                } else {
                    sb.append(r < 30 ? pick(rng, COLOURS) : "").append(pick(rng, r < 50 ? ACCENTED : PLAIN));
                }
            }
        }
        if (rng.nextInt(100) < 2) {
            String word = pick(rng, BLOCKED);
            StringBuilder mixed = new StringBuilder();
            for (char c : word.toCharArray()) {
                mixed.append(rng.nextBoolean() ? Character.toUpperCase(c) : c);
            }
            int at = rng.nextInt(sb.length() + 1);
            sb.insert(at, " " + mixed + " ");
        }
        return sb.toString();
    }
}
