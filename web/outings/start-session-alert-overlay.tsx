// What covers the start dialog while a check waits for the user: the reason, and the way on or back.
// Also the error line shown under the form for any other refusal.
import { useId, type ReactNode } from 'react';
import { CircleAlert } from 'lucide-react';
import { Button } from '@/shell/ui/button';
import { useBlurBeneath } from '@/shell/beneath-layer';
import { FocusTrap } from '@/shell/ui/focus-trap';
import { replaceLast } from '@/model/text';
import type { ConfirmableStartCode, StartCheckDetails } from './start-session-use-case';

interface StartSessionAlertOverlayProps {
  TextContent: ReactNode;
  onStartSessionClick: (() => void) | null;
  onFixSessionClick: () => void;
}

export function StartSessionAlertOverlay({
  TextContent,
  onStartSessionClick,
  onFixSessionClick,
}: StartSessionAlertOverlayProps) {
  const reasonId = useId();
  // What it covers (the panel, its header and form) is blurred while it shows.
  const [overlay] = useBlurBeneath();
  // Takes the focus while it is shown, Tab going round its buttons (the form under it is inert, so the
  // crew it describes cannot change), and hands it back to where it was when it goes.
  return (
    <FocusTrap>
      <div
        ref={overlay}
        role="alertdialog"
        aria-label="Vérification de la sortie"
        aria-describedby={reasonId}
        className="absolute inset-0 z-20 bg-white/80"
      >
        {/* Covers the whole panel, scrolled or not; what it says stays in the part in view (the panel's
          height less its two 1px borders). */}
        <div className="sticky top-0 flex h-full max-h-[calc(var(--dialog-max-height)-2px)] flex-col items-center justify-center gap-6">
          <CircleAlert aria-hidden="true" className="h-12 w-12 text-error-600" />
          <div id={reasonId} className="max-w-sm text-center">
            {TextContent}
          </div>
          <div className="flex flex-row gap-4">
            <Button type="button" className="w-[15rem]" onClick={onFixSessionClick}>
              Corriger les informations
            </Button>
            {onStartSessionClick && (
              <Button
                type="button"
                variant="outlined"
                color="danger"
                className="w-[15rem]"
                onClick={onStartSessionClick}
              >
                Commencer la sortie
              </Button>
            )}
          </div>
        </div>
      </div>
    </FocusTrap>
  );
}

export function ErrorBanner({ message }: { message: string }) {
  return (
    <div
      role="alert"
      className="w-full rounded border border-error-600 bg-error-50 px-4 py-2 font-medium text-error-800"
    >
      {message}
    </div>
  );
}

const continueQuestion = 'Souhaitez-vous tout de même continuer ?';

/** "A", "A et B", "A, B et C". */
function joinRowerNames(names: readonly string[]): string {
  return names.length > 1 ? replaceLast(names.join(', '), ', ', ' et ') : (names[0] ?? '');
}

const alertTexts: { [C in ConfirmableStartCode]: (details: StartCheckDetails[C]) => ReactNode } = {
  BAD_AMOUNT_OF_ROWERS: (d) => (
    <>
      <p>
        Vous avez renseigné <span className="font-medium">{d.nbOfRowers} rameur(s)</span>.
      </p>
      <p>
        Le bateau "{d.boatName}" nécessite <span className="font-medium">{String(d.boatRowersQuantity)} rameur(s)</span>
        .
      </p>
      <p>{continueQuestion}</p>
    </>
  ),
  ROWERS_ALREADY_ON_STARTED_SESSION: ({ alreadyOnSessionRowers: out }) => {
    if (out.length === 0) {
      return <p>Certains rameurs ont déjà commencé une autre sortie. {continueQuestion}</p>;
    }
    return (
      <>
        <p>
          {joinRowerNames(out.map((rower) => rower.name))}
          {out.length > 1 ? ' ont' : ' a'} déjà commencé une autre sortie.
        </p>
        <p>{continueQuestion}</p>
      </>
    );
  },
  INVALID_ROWERS_LEVEL: (d) => (
    <>
      <p>
        <b>{d.nbOfInvalidRowers}</b>
        {d.nbOfInvalidRowers === 1
          ? " rameur n'a pas le niveau requis pour ce bateau."
          : " rameurs n'ont pas le niveau requis pour ce bateau."}
      </p>
      {d.whatToDo === 'alert' && <p>Souhaitez-vous tout de même continuer</p>}
    </>
  ),
};

/** The text of a refusal's confirmation, from the details of its code. */
export function getAlertText<C extends ConfirmableStartCode>(refusal: {
  code: C;
  details: StartCheckDetails[C];
}): ReactNode {
  return alertTexts[refusal.code](refusal.details);
}
