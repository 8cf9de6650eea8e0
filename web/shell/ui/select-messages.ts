// The searchable select's screen-reader texts, in French: its live announcements and its result count.
// The select's own defaults are English; the visible "No options" notice stays the select's.
import type { AriaLiveMessages, GroupBase } from 'react-select';

const position = <T>(list: readonly T[] | undefined, item: T) =>
  list && list.length > 0 ? `${list.indexOf(item) + 1} sur ${list.length}` : '';

export function frenchLiveMessages<
  Option,
  IsMulti extends boolean,
  Group extends GroupBase<Option>,
>(): AriaLiveMessages<Option, IsMulti, Group> {
  return {
    guidance: ({ context, isSearchable, isMulti, tabSelectsValue, isInitialFocus, ...props }) => {
      switch (context) {
        case 'menu':
          return `Utilisez Haut et Bas pour parcourir les options, Entrée pour choisir l'option en surbrillance, Échap pour fermer le menu${
            tabSelectsValue ? ", Tab pour choisir l'option et quitter le menu" : ''
          }.`;
        case 'input':
          return isInitialFocus
            ? `${props['aria-label'] || 'La liste'} a le focus${isSearchable ? ', tapez pour filtrer la liste' : ''}, appuyez sur Bas pour ouvrir le menu${
                isMulti ? ', sur Gauche pour parcourir les valeurs choisies' : ''
              }.`
            : '';
        case 'value':
          return "Utilisez Gauche et Droite pour passer d'une valeur choisie à l'autre, Retour arrière pour retirer la valeur en surbrillance.";
        default:
          return '';
      }
    },
    onChange: ({ action, label = '', labels, isDisabled }) => {
      switch (action) {
        case 'deselect-option':
        case 'pop-value':
        case 'remove-value':
          return `option ${label} retirée.`;
        case 'clear':
          return 'Toutes les options choisies ont été retirées.';
        case 'initial-input-focus':
          return labels.length > 1 ? `options ${labels.join(', ')} choisies.` : `option ${labels.join(', ')} choisie.`;
        case 'select-option':
          return isDisabled ? `option ${label} indisponible. Choisissez une autre option.` : `option ${label} choisie.`;
        default:
          return '';
      }
    },
    onFocus: ({ context, focused, options, label = '', selectValue, isDisabled, isSelected, isAppleDevice }) => {
      if (context === 'value' && selectValue)
        return `valeur ${label} en surbrillance, ${position(selectValue, focused)}.`;
      if (context === 'menu' && isAppleDevice) {
        const status = `${isSelected ? ' choisie' : ''}${isDisabled ? ' indisponible' : ''}`;
        return `${label}${status}, ${position(options, focused)}.`;
      }
      return '';
    },
    onFilter: ({ inputValue, resultsMessage }) =>
      `${resultsMessage}${inputValue ? ` pour la recherche ${inputValue}` : ''}.`,
  };
}

export const frenchResultCount = ({ count }: { count: number }) =>
  count > 1 ? `${count} résultats disponibles` : `${count} résultat disponible`;

export const removeLabel = (label: string) => `Retirer ${label}`;
