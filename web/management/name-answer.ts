// What a name typed in a prompt is worth: cancelled, empty or blank answers change nothing.
import { isBlank } from '@/model/text';

/** The name to store, as typed (not trimmed), or null when the answer must change nothing. */
export function acceptedName(answer: string | null): string | null {
  if (answer === null || isBlank(answer)) return null;
  return answer;
}
