// The searchable select with the app's two fixed settings: no placeholder, a grey border.
// Everything else (single or multiple choice, options, value, menu parts) is the caller's.
import { useRef } from 'react';
import Select, {
  components as selectParts,
  type GroupBase,
  type InputProps,
  type MultiValueGenericProps,
  type SelectInstance,
  type MultiValueRemoveProps,
  type Props,
  type StylesConfig,
} from 'react-select';
import { frenchLiveMessages, frenchResultCount, removeLabel } from './select-messages';

const BORDER = 'rgb(75 85 99)';

/**
 * Whether the main pointer is a finger. The select's own test (can a touch event be made?) is true in
 * WebKitGTK on any desktop, so it would blur its input after each choice, as for a phone's keyboard,
 * and the next name typed would go nowhere.
 */
function hasCoarsePointer(): boolean {
  return (
    typeof window !== 'undefined' &&
    typeof window.matchMedia === 'function' &&
    window.matchMedia('(pointer: coarse)').matches
  );
}

function FrenchMultiValueRemove<Option, IsMulti extends boolean, Group extends GroupBase<Option>>(
  props: MultiValueRemoveProps<Option, IsMulti, Group>,
) {
  const label = props.selectProps.getOptionLabel(props.data);
  return (
    <selectParts.MultiValueRemove {...props} innerProps={{ ...props.innerProps, 'aria-label': removeLabel(label) }} />
  );
}

/** A chip too narrow for its label cuts it: the whole label shows under the pointer. */
function TitledMultiValueLabel<Option, IsMulti extends boolean, Group extends GroupBase<Option>>(
  props: MultiValueGenericProps<Option, IsMulti, Group>,
) {
  const label = props.selectProps.getOptionLabel(props.data as Option);
  // The select types the label's props narrowly; they reach its element whole.
  const innerProps = { ...props.innerProps, title: label } as MultiValueGenericProps<
    Option,
    IsMulti,
    Group
  >['innerProps'];
  return <selectParts.MultiValueLabel {...props} innerProps={innerProps} />;
}

/** What describes the select's field, after the select's own description of its state. */
function DescribedInput<Option, IsMulti extends boolean, Group extends GroupBase<Option>>(
  props: InputProps<Option, IsMulti, Group>,
) {
  const lines = (props.selectProps as { 'aria-describedby'?: string })['aria-describedby'];
  const describedBy = [props['aria-describedby'], lines].filter(Boolean).join(' ');
  return <selectParts.Input {...props} aria-describedby={describedBy || undefined} />;
}

interface ThemedSelectProps<Option, IsMulti extends boolean, Group extends GroupBase<Option>> extends Props<
  Option,
  IsMulti,
  Group
> {
  /** The ids of the lines that describe the field (its help and error lines). */
  'aria-describedby'?: string;
  /** Receives the select, which a form can focus. */
  selectRef?: (select: SelectInstance<Option, IsMulti, Group> | null) => void;
}

export function ThemedSelect<
  Option,
  IsMulti extends boolean = false,
  Group extends GroupBase<Option> = GroupBase<Option>,
>({ selectRef, ...props }: ThemedSelectProps<Option, IsMulti, Group>) {
  const callerControl = props.styles?.control;
  const callerInput = props.styles?.input;
  const styles: StylesConfig<Option, IsMulti, Group> = {
    ...props.styles,
    control: (base, state) => ({
      ...(callerControl ? callerControl(base, state) : base),
      borderColor: BORDER,
      '&:hover': { borderColor: BORDER },
    }),
    // The control draws the focus; the sheet's ring for focused inputs would draw a second box inside it.
    input: (base, state) => ({
      ...(callerInput ? callerInput(base, state) : base),
      'input:focus, input[type]:focus': { boxShadow: 'none' },
    }),
  };
  const coarse = hasCoarsePointer();
  const select = useRef<SelectInstance<Option, IsMulti, Group>>(null);
  return (
    <Select<Option, IsMulti, Group>
      ref={(instance) => {
        select.current = instance;
        selectRef?.(instance);
      }}
      blurInputOnSelect={coarse}
      captureMenuScroll={!coarse}
      ariaLiveMessages={frenchLiveMessages<Option, IsMulti, Group>()}
      screenReaderStatus={frenchResultCount}
      {...props}
      onKeyDown={(event) => {
        props.onKeyDown?.(event);
        // A dialog around the select hears Escape first and marks it handled, and the select then
        // ignores it; the dialog stays open for an open menu, which is folded here instead.
        if (event.key === 'Escape' && event.defaultPrevented && select.current?.props.menuIsOpen)
          select.current.onMenuClose();
      }}
      components={{
        Input: DescribedInput,
        MultiValueLabel: TitledMultiValueLabel,
        MultiValueRemove: FrenchMultiValueRemove,
        ...props.components,
      }}
      placeholder=""
      styles={styles}
    />
  );
}
